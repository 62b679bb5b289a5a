// A model of the whole system: three computers, each with its own program
// folder and its diary store, a person on each who writes, changes and
// deletes entries, starts and closes the program and now and then edits the
// file with the Windows program; and a sync program that carries one
// computer's file to another over the file there or beside it as a conflict
// copy, late, out of order, twice, or not at all.
//
// Beside the files the model keeps the true history: every text a person
// saved carries a token of its own, and a change or deletion supersedes
// exactly the tokens the person was shown. Once the sync goes quiet, every
// computer must show each entry with exactly the tokens that nothing
// superseded (nothing lost, nothing joined that was not written apart), and
// the three files must be the same bytes. A failing seed prints its
// schedule as steps a person can read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"
#include "store/Nikki.h"
#include "store/NikkiMerge.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;

std::set<int> Tokens(const std::string& text) {
    std::set<int> tokens;
    static const std::regex token("t([0-9]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
        tokens.insert(std::stoi((*it)[1]));
    }
    return tokens;
}

std::string KeyOf(const TNikkiDay& e) { return e.Day + "/" + e.SDate; }

class World {
public:
    World(const fs::path& root, std::uint64_t seed) : rng_(seed) {
        for (int i = 0; i < 3; ++i) {
            pcs_[i].folder = ProgramFolder{root / ("pc" + std::to_string(i)), "harvelle"};
            fs::create_directories(pcs_[i].folder.DataFolder());
        }
    }

    void Step() {
        const int i = Pick(3);
        switch (Pick(12)) {
            case 0:
            case 1:
                Write(i);
                break;
            case 2:
            case 3:
                Change(i);
                break;
            case 4:
                Delete(i);
                break;
            case 5:
                Say("computer " + Name(i) + ": the program is started again");
                Close(i);
                Start(i);
                break;
            case 6:
                Say("computer " + Name(i) + ": the program is closed");
                Close(i);
                break;
            case 7:
                WindowsEdit(i);
                break;
            default:
                Carry(i, (i + 1 + Pick(2)) % 3);
                break;
        }
    }

    // Every computer started, every late file delivered, then the sync
    // program runs until the files agree. Answers whether they did.
    bool Settle() {
        Say("-- the sync goes quiet --");
        for (int i = 0; i < 3; ++i) {
            Start(i);
        }
        while (!late_.empty()) {
            const std::size_t k = Pick(static_cast<int>(late_.size()));
            const Message m = late_[k];
            late_.erase(late_.begin() + static_cast<std::ptrdiff_t>(k));
            Deliver(m);
        }
        for (int round = 0; round < 8; ++round) {
            for (int from = 0; from < 3; ++from) {
                for (int to = 0; to < 3; ++to) {
                    if (from != to && fs::exists(File(from))) {
                        Deliver({from, to, test::ReadBytes(File(from)), false});
                    }
                }
            }
            if (test::ReadBytes(File(0)) == test::ReadBytes(File(1)) &&
                test::ReadBytes(File(1)) == test::ReadBytes(File(2))) {
                return true;
            }
        }
        return false;
    }

    // What each computer shows against what the true history says; empty
    // when they agree.
    std::string Check() {
        std::map<std::string, std::set<int>> expected;
        for (const auto& [key, tokens] : created_) {
            std::set<int> live;
            for (int t : tokens) {
                if (!superseded_.count(t)) {
                    live.insert(t);
                }
            }
            if (!live.empty()) {
                expected[key] = live;
            }
        }
        std::string problems;
        for (int i = 0; i < 3; ++i) {
            std::map<std::string, std::set<int>> shown;
            for (TNikkiDay* e : Entries(i)) {
                const std::set<int> t = Tokens(e->Text);
                shown[KeyOf(*e)].insert(t.begin(), t.end());
            }
            if (shown != expected) {
                problems += "computer " + Name(i) + " shows " + Describe(shown) + ", the history says " +
                            Describe(expected) + "\n";
            }
        }
        return problems;
    }

    const std::vector<std::string>& Steps() const { return steps_; }

private:
    struct Pc {
        ProgramFolder folder;
        test::RecordingNotifier said;
        std::unique_ptr<TNikki> diary;
    };
    struct Message {
        int from, to;
        std::string bytes;
        bool asCopy;
    };

    static std::string Name(int i) { return std::string(1, static_cast<char>('A' + i)); }
    static std::string Describe(const std::map<std::string, std::set<int>>& m) {
        std::string s = "{";
        for (const auto& [key, tokens] : m) {
            s += " " + key + ":";
            for (int t : tokens) {
                s += "t" + std::to_string(t) + ",";
            }
        }
        return s + " }";
    }
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
    void Say(const std::string& step) { steps_.push_back(step); }
    fs::path File(int i) const { return pcs_[i].folder.DataFile("nikki.xml"); }

    void Start(int i) {
        if (!pcs_[i].diary) {
            pcs_[i].diary = std::make_unique<TNikki>(pcs_[i].folder, pcs_[i].said);
            pcs_[i].diary->LoadFromFile();
        }
    }
    void Close(int i) { pcs_[i].diary.reset(); }

    std::vector<TNikkiDay*> Entries(int i) {
        Start(i);
        TNikkiDayRefList all;
        pcs_[i].diary->CollectAllDays(all);
        std::vector<TNikkiDay*> entries;
        for (std::size_t k = 0; k < all.Count(); ++k) {
            entries.push_back(all[k]);
        }
        return entries;
    }

    std::string NewText(int& token) {
        token = nextToken_++;
        return "t" + std::to_string(token);
    }

    void Write(int i) {
        Start(i);
        int token = 0;
        const std::string text = NewText(token);
        const std::string day = std::to_string(1 + Pick(3));
        char sdate[32];
        std::snprintf(sdate, sizeof sdate, "20260601%06d", nextStamp_++);
        TNikkiDay* e = test::AddDiaryEntry(*pcs_[i].diary, test::ProgramEntry("2026", "6", day, sdate, text));
        created_[KeyOf(*e)].insert(token);
        Say("computer " + Name(i) + ": writes " + text + " on day " + day);
        EXPECT_TRUE(pcs_[i].diary->SaveToFile());
    }

    void Change(int i) {
        const std::vector<TNikkiDay*> entries = Entries(i);
        if (entries.empty()) {
            return Write(i);
        }
        TNikkiDay* e = entries[static_cast<std::size_t>(Pick(static_cast<int>(entries.size())))];
        const std::set<int> seen = Tokens(e->Text);
        superseded_.insert(seen.begin(), seen.end());
        int token = 0;
        const std::string before = e->Text;
        e->Text = NewText(token);
        e->UDate = "20260701" + std::to_string(100000 + nextStamp_++);
        created_[KeyOf(*e)].insert(token);
        Say("computer " + Name(i) + ": changes \"" + Flat(before) + "\" to " + e->Text);
        EXPECT_TRUE(pcs_[i].diary->SaveToFile());
    }

    void Delete(int i) {
        const std::vector<TNikkiDay*> entries = Entries(i);
        if (entries.empty()) {
            return;
        }
        TNikkiDay* e = entries[static_cast<std::size_t>(Pick(static_cast<int>(entries.size())))];
        const std::set<int> seen = Tokens(e->Text);
        superseded_.insert(seen.begin(), seen.end());
        Say("computer " + Name(i) + ": deletes \"" + Flat(e->Text) + "\"");
        pcs_[i].diary->RemoveDay(e);
        EXPECT_TRUE(pcs_[i].diary->SaveToFile());
    }

    // Harvelle closed, the Windows program changes one entry's text and
    // saves the file as it read it, the history after the root included;
    // then Harvelle is started and reads it.
    void WindowsEdit(int i) {
        Close(i);
        if (!fs::exists(File(i))) {
            return;
        }
        const std::string bytes = test::ReadBytes(File(i));
        TNikkiYearList years;
        NikkiFormat().read(xml::Document::Parse(bytes), years);
        std::vector<TNikkiDay*> entries;
        for (const auto& y : years) {
            for (const auto& m : y->Months) {
                for (TNikkiDay* e : m->Days) {
                    entries.push_back(e);
                }
            }
        }
        if (entries.empty()) {
            return;
        }
        TNikkiDay* e = entries[static_cast<std::size_t>(Pick(static_cast<int>(entries.size())))];
        const std::set<int> seen = Tokens(e->Text);
        superseded_.insert(seen.begin(), seen.end());
        int token = 0;
        const std::string before = e->Text;
        e->Text = NewText(token);
        created_[KeyOf(*e)].insert(token);
        Say("computer " + Name(i) + ": the Windows program changes \"" + Flat(before) + "\" to " + e->Text);
        const std::size_t history = bytes.find("<?harvelle-history");
        files::ReplaceAtomically(File(i),
                                 NikkiFileBytes(years) + (history == std::string::npos ? "" : bytes.substr(history)));
        Start(i);
    }

    void Carry(int from, int to) {
        if (!fs::exists(File(from))) {
            return;
        }
        Message m{from, to, test::ReadBytes(File(from)), Pick(3) == 0};
        const std::string how = m.asCopy ? " as a conflict copy" : " over its file";
        switch (Pick(6)) {
            case 0:
                Say("sync: " + Name(from) + "'s file to " + Name(to) + how + ", held back");
                late_.push_back(std::move(m));
                break;
            case 1:
                Say("sync: " + Name(from) + "'s file to " + Name(to) + how + ", lost");
                break;
            case 2:
                Say("sync: " + Name(from) + "'s file to " + Name(to) + how + ", twice");
                Deliver(m);
                Deliver(m);
                break;
            default:
                Say("sync: " + Name(from) + "'s file to " + Name(to) + how);
                Deliver(m);
                break;
        }
        // Now and then a file held back arrives, late and out of order.
        if (!late_.empty() && Pick(3) == 0) {
            const std::size_t k = static_cast<std::size_t>(Pick(static_cast<int>(late_.size())));
            const Message late = late_[k];
            late_.erase(late_.begin() + static_cast<std::ptrdiff_t>(k));
            Say("sync: a file of " + Name(late.from) + "'s held back reaches " + Name(late.to));
            Deliver(late);
        }
    }

    // The file arrives; a running program reads it at once.
    void Deliver(const Message& m) {
        if (m.asCopy) {
            files::ReplaceAtomically(pcs_[m.to].folder.DataFile("nikki.sync-conflict-20261218-" +
                                                                std::to_string(100000 + copies_++) + "-ABCDEFG.xml"),
                                     m.bytes);
        } else {
            files::ReplaceAtomically(File(m.to), m.bytes);
        }
        if (pcs_[m.to].diary) {
            pcs_[m.to].diary->LoadFromFile();
        }
    }

    static std::string Flat(std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.replace(at, 2, " / ");
        }
        return text;
    }

    std::mt19937_64 rng_;
    std::array<Pc, 3> pcs_;
    std::vector<Message> late_;
    std::vector<std::string> steps_;
    std::map<std::string, std::set<int>> created_;
    std::set<int> superseded_;
    int nextToken_ = 1;
    int nextStamp_ = 1;
    int copies_ = 0;
};

// On a memory file system where there is one: the model writes thousands of
// small files, each flushed to disk.
fs::path ModelRoot() {
    const fs::path shm = "/dev/shm";
    std::error_code ec;
    const fs::path base = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
    return base / ("harvelle-model-" + std::to_string(::getpid()));
}

TEST(SyncModel, threeComputersAndAMisbehavingSyncProgram_loseNothingAndJoinNothingWrittenInTurn) {
    constexpr int kSchedules = 2500;
    constexpr int kSteps = 30;
    const fs::path root = ModelRoot();
    int failures = 0;
    for (int seed = 1; seed <= kSchedules && failures < 3; ++seed) {
        fs::remove_all(root);
        std::string problems;
        bool settled = false;
        std::vector<std::string> steps;
        {
            World world(root, static_cast<std::uint64_t>(seed));
            for (int s = 0; s < kSteps; ++s) {
                world.Step();
            }
            settled = world.Settle();
            problems = world.Check();
            steps = world.Steps();
        }
        if (!settled || !problems.empty()) {
            ++failures;
            std::string schedule;
            for (const std::string& step : steps) {
                schedule += "  " + step + "\n";
            }
            ADD_FAILURE() << "seed " << seed << (settled ? "" : ": the files never agreed") << "\n"
                          << problems << "schedule:\n"
                          << schedule;
        }
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace harvelle
