// Two computers sharing their data folders through two real Syncthing
// instances, on the loopback interface only: no discovery, no relays, no NAT,
// fixed ports, each with its own home, usage reporting and upgrades off. The
// "computers" are two program folders driven through the core, as Harvelle
// does at a start or a reload.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "favourites/OkiniStore.h"
#include "photos/PhotoRepair.h"
#include "photos/PhotoStore.h"
#include "platform/ContentHash.h"
#include "platform/Cp932.h"
#include "store/DataFile.h"
#include "store/EntryOps.h"
#include "store/Merge.h"
#include "store/Nikki.h"
#include "store/SyncConflicts.h"
#include "support/JpegFixture.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

extern char** environ;

namespace harvelle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- a small HTTP client for the REST API on 127.0.0.1 --------------------

std::optional<std::string> Http(int port, const std::string& method, const std::string& path,
                                const std::string& apiKey) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const std::string request =
        method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nX-API-Key: " + apiKey + "\r\nContent-Length: 0\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return std::nullopt;
    }
    std::string response;
    char buf[8192];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
        response.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (response.compare(0, 12, "HTTP/1.0 200") != 0 && response.compare(0, 12, "HTTP/1.1 200") != 0) {
        return std::nullopt;
    }
    const std::size_t body = response.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr(body + 4);
}

// The value of "key" in a flat JSON answer, as text.
std::string JsonValue(const std::string& json, const std::string& key) {
    const std::regex re("\"" + key + "\"\\s*:\\s*(\"([^\"]*)\"|[-0-9.a-z]+)");
    std::smatch m;
    if (!std::regex_search(json, m, re)) {
        return {};
    }
    return m[2].matched ? m[2].str() : m[1].str();
}

// ---- one Syncthing instance -------------------------------------------------

struct Instance {
    std::string name;
    fs::path home;
    fs::path folder;  // the shared data folder
    int guiPort = 0;
    int listenPort = 0;
    std::string apiKey;
    std::string id;
    pid_t pid = -1;
};

std::string Run(const std::vector<std::string>& args) {
    std::string cmd;
    for (const auto& a : args) {
        cmd += "'" + a + "' ";
    }
    std::string out;
    if (FILE* p = ::popen((cmd + "2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) {
            out += buf;
        }
        ::pclose(p);
    }
    return out;
}

// Ports above the usual ones, apart for each test process.
int BasePort() { return 27000 + static_cast<int>(::getpid() % 500) * 4; }

class SyncthingPair {
public:
    SyncthingPair(const fs::path& root, int maxConflicts) : root_(root) {
        const int base = BasePort();
        a_ = {"a", root / "st-a", root / "a" / "data", base, base + 1, "harvelle-test-key-a", "", -1};
        b_ = {"b", root / "st-b", root / "b" / "data", base + 2, base + 3, "harvelle-test-key-b", "", -1};
        for (Instance* i : {&a_, &b_}) {
            fs::create_directories(i->home);
            fs::create_directories(i->folder);
            const std::string out = Run({"syncthing", "generate", "--home=" + i->home.string(), "--no-default-folder"});
            std::smatch m;
            if (!std::regex_search(out, m, std::regex("Device ID: ([A-Z0-9-]+)"))) {
                throw std::runtime_error("syncthing generate: " + out);
            }
            i->id = m[1];
        }
        // Only a dials: when both dial at once after a resume, each may
        // drop the connection the other made and the pair stays apart.
        WriteConfig(a_, b_, maxConflicts, true);
        WriteConfig(b_, a_, maxConflicts, false);
        Start(a_);
        Start(b_);
    }
    ~SyncthingPair() {
        for (Instance* i : {&a_, &b_}) {
            Stop(*i);
        }
    }
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;

    Instance& A() { return a_; }
    Instance& B() { return b_; }

    // Each stops talking to the other; local changes are still scanned.
    void Pause() {
        Post(a_, "/rest/system/pause?device=" + b_.id);
        Post(b_, "/rest/system/pause?device=" + a_.id);
    }
    // b, which only listens, first: a's dial then finds it ready.
    void Resume() {
        Post(b_, "/rest/system/resume?device=" + a_.id);
        Post(a_, "/rest/system/resume?device=" + b_.id);
    }
    // Until each has a connection to the other; false after the limit.
    // Should a resumed pair stay apart all the same, pausing and resuming
    // again starts the dialling anew.
    bool WaitConnected(std::chrono::seconds limit = 90s) {
        const auto start = std::chrono::steady_clock::now();
        auto lastKick = start;
        const std::regex connected("\"connected\"\\s*:\\s*true");
        while (std::chrono::steady_clock::now() < start + limit) {
            const auto a = Http(a_.guiPort, "GET", "/rest/system/connections", a_.apiKey);
            const auto b = Http(b_.guiPort, "GET", "/rest/system/connections", b_.apiKey);
            if (a && b && std::regex_search(*a, connected) && std::regex_search(*b, connected)) {
                return true;
            }
            if (std::chrono::steady_clock::now() - lastKick > 20s) {
                Pause();
                std::this_thread::sleep_for(1s);
                Resume();
                lastKick = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    // The last lines of both instances' logs, for a failure message.
    std::string LogTails() const {
        std::string out;
        for (const Instance* i : {&a_, &b_}) {
            std::ifstream in(i->home / "log.txt");
            std::deque<std::string> lines;
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
                if (lines.size() > 25) {
                    lines.pop_front();
                }
            }
            out += "log of " + i->name + ":\n";
            for (const auto& line : lines) {
                out += "  " + line + "\n";
            }
        }
        return out;
    }
    void Scan() {
        Post(a_, "/rest/db/scan?folder=data");
        Post(b_, "/rest/db/scan?folder=data");
    }
    // Until both are idle, need nothing and the other needs nothing from
    // them, three looks in a row. False after the time limit.
    bool WaitIdle(std::chrono::seconds limit = 90s, bool connected = true) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int quiet = 0;
        while (std::chrono::steady_clock::now() < end) {
            quiet = Idle(a_, b_, connected) && Idle(b_, a_, connected) ? quiet + 1 : 0;
            if (quiet >= 3) {
                return true;
            }
            std::this_thread::sleep_for(300ms);
        }
        return false;
    }

    // What each instance says of the folder and of the other, for a failure message.
    std::string Status() {
        std::string out;
        for (auto [i, other] : {std::pair{&a_, &b_}, std::pair{&b_, &a_}}) {
            const auto status = Http(i->guiPort, "GET", "/rest/db/status?folder=data", i->apiKey);
            const auto completion =
                Http(i->guiPort, "GET", "/rest/db/completion?folder=data&device=" + other->id, i->apiKey);
            const auto errors = Http(i->guiPort, "GET", "/rest/folder/errors?folder=data", i->apiKey);
            out += i->name + ": " + status.value_or("(no answer)") + "\n  of " + other->name + ": " +
                   completion.value_or("(no answer)") + "\n  errors: " + errors.value_or("(no answer)") + "\n";
        }
        return out;
    }

private:
    void Post(Instance& i, const std::string& path) {
        if (!Http(i.guiPort, "POST", path, i.apiKey)) {
            throw std::runtime_error("syncthing " + i.name + ": POST " + path + " failed");
        }
    }
    static bool Idle(Instance& i, Instance& other, bool connected) {
        const auto status = Http(i.guiPort, "GET", "/rest/db/status?folder=data", i.apiKey);
        if (!status || JsonValue(*status, "state") != "idle" || JsonValue(*status, "needTotalItems") != "0") {
            return false;
        }
        if (!connected) {
            return true;
        }
        const auto completion = Http(i.guiPort, "GET", "/rest/db/completion?folder=data&device=" + other.id, i.apiKey);
        return completion && JsonValue(*completion, "needItems") == "0" &&
               JsonValue(*completion, "needDeletes") == "0" && JsonValue(*completion, "completion") == "100";
    }

    static void WriteConfig(const Instance& self, const Instance& other, int maxConflicts, bool dials) {
        std::ofstream out(self.home / "config.xml", std::ios::trunc);
        // With discovery off, "dynamic" is an address this instance never dials.
        const auto device = [](const Instance& i, bool dialled) {
            return "    <device id=\"" + i.id + "\" name=\"" + i.name +
                   "\" compression=\"metadata\" introducer=\"false\" skipIntroductionRemovals=\"false\" "
                   "introducedBy=\"\">\n        <address>" +
                   (dialled ? "tcp://127.0.0.1:" + std::to_string(i.listenPort) : std::string("dynamic")) +
                   "</address>\n        <paused>false</paused>\n        <autoAcceptFolders>false</autoAcceptFolders>\n"
                   "    </device>\n";
        };
        out << "<configuration version=\"36\">\n"
            << "    <folder id=\"data\" label=\"data\" path=\"" << self.folder.string()
            << "\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"false\" fsWatcherDelayS=\"1\" "
               "ignorePerms=\"false\" autoNormalize=\"true\">\n"
            << "        <filesystemType>basic</filesystemType>\n"
            << "        <device id=\"" << self.id << "\" introducedBy=\"\"></device>\n"
            << "        <device id=\"" << other.id << "\" introducedBy=\"\"></device>\n"
            << "        <minDiskFree unit=\"%\">0</minDiskFree>\n"
            << "        <versioning></versioning>\n"
            << "        <maxConflicts>" << maxConflicts
            << "</maxConflicts>\n"
            // A pull that finds the local file changed since the last scan
            // fails and is tried again only after this pause, a minute by
            // default, which a bounded wait here cannot afford.
            << "        <pullerPauseS>1</pullerPauseS>\n"
            << "        <markerName>.stfolder</markerName>\n"
            << "    </folder>\n"
            << device(self, false) << device(other, dials)
            << "    <gui enabled=\"true\" tls=\"false\" debugging=\"false\">\n"
            << "        <address>127.0.0.1:" << self.guiPort << "</address>\n"
            << "        <apikey>" << self.apiKey << "</apikey>\n"
            << "        <theme>default</theme>\n"
            << "    </gui>\n"
            << "    <options>\n"
            << "        <listenAddress>tcp://127.0.0.1:" << self.listenPort << "</listenAddress>\n"
            << "        <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
            << "        <localAnnounceEnabled>false</localAnnounceEnabled>\n"
            << "        <relaysEnabled>false</relaysEnabled>\n"
            << "        <natEnabled>false</natEnabled>\n"
            << "        <urAccepted>-1</urAccepted>\n"
            << "        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
            << "        <startBrowser>false</startBrowser>\n"
            << "        <crashReportingEnabled>false</crashReportingEnabled>\n"
            << "        <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
            << "        <announceLANAddresses>false</announceLANAddresses>\n"
            << "        <reconnectionIntervalS>1</reconnectionIntervalS>\n"
            << "    </options>\n"
            << "</configuration>\n";
    }

    void Start(Instance& i) {
        fs::create_directories(i.folder / ".stfolder");
        const std::vector<std::string> args = {"syncthing",
                                               "serve",
                                               "--home=" + i.home.string(),
                                               "--no-browser",
                                               "--no-restart",
                                               "--no-upgrade",
                                               "--logfile=" + (i.home / "log.txt").string()};
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<std::string> env = {"STNOUPGRADE=1", "STNODEFAULTFOLDER=1", "HOME=" + i.home.string(),
                                        "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (i.home / "stdout.txt").c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = ::posix_spawnp(&i.pid, "syncthing", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            i.pid = -1;
            throw std::runtime_error("cannot start syncthing");
        }
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!Http(i.guiPort, "GET", "/rest/system/ping", i.apiKey)) {
            if (std::chrono::steady_clock::now() > end) {
                throw std::runtime_error("syncthing " + i.name + " does not answer");
            }
            std::this_thread::sleep_for(200ms);
        }
    }

    static void Stop(Instance& i) {
        if (i.pid <= 0) {
            return;
        }
        Http(i.guiPort, "POST", "/rest/system/shutdown", i.apiKey);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(i.pid, nullptr, WNOHANG) == i.pid) {
                i.pid = -1;
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
        ::kill(i.pid, SIGKILL);
        ::waitpid(i.pid, nullptr, 0);
        i.pid = -1;
    }

    fs::path root_;
    Instance a_, b_;
};

// ---- the two computers ------------------------------------------------------

class FixedClock final : public clock::Clock {
public:
    explicit FixedClock(std::string now) : now_(std::move(now)) {}
    std::string NowStamp() const override { return now_; }
    Date Today() const override { return *Date::Of(2026, 12, 16); }

private:
    std::string now_;
};

struct Computer {
    ProgramFolder folder;
    test::RecordingNotifier said;
    // What Harvelle does at a start or a reload: every store read again, and
    // this computer's photos that lost their number moved to a free one.
    void Reload() {
        TNikki nikki(folder, said);
        nikki.LoadFromFile();
        TNikkiPhotoList photos(folder, said);
        photos.LoadFromFile();
        RepairPhotoNumbers(photos, nikki);
        TNikkiTemplateList templates(folder, said);
        templates.LoadFromFile();
        TOkiniList okini(folder, said);
        okini.LoadFromFile();
    }
    // As the editor does: the picture imported, then a new entry of that
    // day saved with it. Answers the hash of the reduced copy made here.
    std::uint64_t ImportIntoNewEntry(const fs::path& picture, const std::string& day, const std::string& sdate,
                                     const std::string& text) {
        TNikkiPhotoList photos(folder, said);
        photos.LoadFromFile();
        const TNikkiPhoto* p = ImportPhoto(photos, picture, "202612");
        if (!p) {
            ADD_FAILURE() << "no photo imported from " << picture;
            return 0;
        }
        TNikki nikki(folder, said);
        nikki.LoadFromFile();
        const EntryResult r = ApplyEntry(nikki, nullptr, nullptr, nullptr, false,
                                         EntryDraft{"2026", "12", day, "", text, {p->No}}, FixedClock(sdate));
        EXPECT_TRUE(r.Saved);
        return files::ContentHash::Of(test::ReadBytes(ReducedPath(photos, *p)));
    }
    // The hashes of the reduced copies that the entry of that day shows.
    std::vector<std::uint64_t> PhotosOf(const std::string& day) {
        TNikki nikki(folder, said);
        nikki.LoadFromFile();
        TNikkiPhotoList photos(folder, said);
        photos.LoadFromFile();
        std::vector<std::uint64_t> hashes;
        const TNikkiDay* e = nikki.FindDay("2026", "12", day);
        if (!e) {
            ADD_FAILURE() << "no entry on day " << day;
            return hashes;
        }
        for (const std::string& no : e->Images) {
            const TNikkiPhoto* p = photos.FindPhoto(no);
            hashes.push_back(p ? files::ContentHash::Of(test::ReadBytes(ReducedPath(photos, *p))) : 0);
        }
        return hashes;
    }
    template <class F>
    void WithDiary(F&& f) {
        ASSERT_TRUE(test::ChangeDiary(folder, said, f));
    }
    std::vector<std::string> Texts() {
        TNikki nikki(folder, said);
        nikki.LoadFromFile();
        TNikkiDayRefList all;
        nikki.CollectAllDays(all);
        std::vector<std::string> texts;
        for (const TNikkiDay* e : all) {
            texts.push_back(e->Text);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

void AddEntry(TNikki& n, const std::string& day, const std::string& sdate, const std::string& text) {
    test::AddDiaryEntry(n, test::ProgramEntry("2026", "12", day, sdate, text));
}

// The names whose bytes differ between the two, or that one lacks.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string out;
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        if (it == b.end()) {
            out += "  only in the first: " + name + "\n";
        } else if (it->second != bytes) {
            out += "  differs: " + name + "\n";
        }
    }
    for (const auto& [name, bytes] : b) {
        if (!a.count(name)) {
            out += "  only in the second: " + name + "\n";
        }
    }
    return out;
}

// Every file under data/ with its bytes, but Syncthing's own: its marker,
// and the temporary file of a pull, which it keeps after a failed pull to
// reuse its blocks (for a day by default) and never syncs. A pull fails when
// it meets a local change not scanned yet, as a reload's merge is.
std::map<std::string, std::string> Contents(const fs::path& data) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(data)) {
        const std::string rel = fs::relative(e.path(), data).string();
        const std::string name = e.path().filename().string();
        const bool pulling = name.rfind(".syncthing.", 0) == 0 && e.path().extension() == ".tmp";
        if (rel.rfind(".stfolder", 0) == 0 || rel.rfind(".stversions", 0) == 0 || pulling || !e.is_regular_file()) {
            continue;
        }
        files[rel] = test::ReadBytes(e.path());
    }
    return files;
}

class SyncthingTest : public testing::Test {
protected:
    void SetUpPair(int maxConflicts) {
        // As the program does: a conflict copy is taken in once Syncthing
        // is done with it on both sides.
        DataFile::SetConflictCopySettleTime(std::chrono::seconds(2));
        pair_ = std::make_unique<SyncthingPair>(tmp_.path(), maxConflicts);
        a_.folder = ProgramFolder{tmp_.path() / "a", "harvelle"};
        b_.folder = ProgramFolder{tmp_.path() / "b", "harvelle"};
        ASSERT_TRUE(pair_->WaitConnected()) << "the two instances never connected\n" << pair_->LogTails();
        ASSERT_TRUE(pair_->WaitIdle(60s)) << "the two instances never settled";
    }
    // Both computers reload (merging what arrived) until a round changes
    // nothing on disk and the two folders are the same; a bounded wait.
    // The reloads write while the two instances do not talk, and both have
    // scanned what was written before they talk again: a pull that meets a
    // local change not scanned yet fails, leaves its temporary file and waits
    // for the puller's pause.
    void Settle() {
        const auto end = std::chrono::steady_clock::now() + 120s;
        std::string last;
        while (std::chrono::steady_clock::now() < end) {
            pair_->Scan();
            ASSERT_TRUE(pair_->WaitIdle()) << "Syncthing did not become idle\n" << pair_->Status();
            const auto before = std::make_pair(Contents(pair_->A().folder), Contents(pair_->B().folder));
            pair_->Pause();
            a_.Reload();
            b_.Reload();
            const auto after = std::make_pair(Contents(pair_->A().folder), Contents(pair_->B().folder));
            // A conflict copy still waiting for Syncthing to be done with it
            // is taken in at a later round.
            const bool copiesLeft = std::any_of(after.first.begin(), after.first.end(), [](const auto& f) {
                return !ConflictCopyOriginal(fs::path(f.first).filename().string()).empty();
            });
            const bool settled = before == after && after.first == after.second && !copiesLeft;
            if (!settled) {
                last = "A changed at the reload:\n" + Differences(before.first, after.first) +
                       "B changed at the reload:\n" + Differences(before.second, after.second) + "A against B:\n" +
                       Differences(after.first, after.second);
                pair_->Scan();
                ASSERT_TRUE(pair_->WaitIdle(60s, false)) << "Syncthing did not scan\n" << pair_->Status();
            }
            pair_->Resume();
            ASSERT_TRUE(pair_->WaitConnected()) << "the two instances did not connect again\n" << pair_->LogTails();
            if (settled) {
                return;
            }
        }
        FAIL() << "the two data folders did not settle; the last round:\n" << last << pair_->Status();
    }
    // The same files on both, and nothing left in either data/ but the
    // data files: no conflict copy, no copy a save made of another version,
    // no download of Syncthing's left behind.
    void TearDown() override { DataFile::SetConflictCopySettleTime(std::chrono::milliseconds(0)); }
    void ExpectSameAndNoConflictCopies() {
        const auto a = Contents(pair_->A().folder);
        const auto b = Contents(pair_->B().folder);
        EXPECT_EQ(a, b);
        for (const auto& [name, bytes] : a) {
            EXPECT_TRUE(ConflictCopyOriginal(fs::path(name).filename().string()).empty()) << name;
            EXPECT_EQ(name.find("changed-elsewhere"), std::string::npos) << name;
        }
        for (const fs::path& data : {pair_->A().folder, pair_->B().folder}) {
            for (const auto& e : fs::recursive_directory_iterator(data)) {
                const std::string name = e.path().filename().string();
                EXPECT_FALSE(name.rfind(".syncthing.", 0) == 0 && e.path().extension() == ".tmp") << e.path();
            }
        }
    }
    // Every version a merge took in or replaced, on either computer.
    std::string KeptVersions() {
        std::string all;
        for (const Computer* c : {&a_, &b_}) {
            for (const fs::path& dir : {c->folder.BackupFolder() / "merged", c->folder.DataFolder()}) {
                std::error_code ec;
                for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                    if (it->is_regular_file()) {
                        all += test::ReadBytes(it->path());
                    }
                }
            }
        }
        return all;
    }

    test::TempFolder tmp_;
    std::unique_ptr<SyncthingPair> pair_;
    Computer a_, b_;
};

TEST_F(SyncthingTest, twoComputersWritingApartEndWithEveryEntryOnBoth) {
    ASSERT_NO_FATAL_FAILURE(SetUpPair(10));

    // A writes, B sees it.
    a_.WithDiary([](TNikki& n) { AddEntry(n, "1", "20261201080000", "Aの一日目"); });
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(b_.Texts(), std::vector<std::string>{"Aの一日目"});
    ExpectSameAndNoConflictCopies();

    // Both write different days while apart.
    pair_->Pause();
    a_.WithDiary([](TNikki& n) { AddEntry(n, "2", "20261202080000", "Aの二日目"); });
    b_.WithDiary([](TNikki& n) { AddEntry(n, "3", "20261203080000", "Bの三日目"); });
    pair_->Scan();
    ASSERT_TRUE(pair_->WaitIdle(60s, false));
    pair_->Resume();
    ASSERT_TRUE(pair_->WaitConnected()) << pair_->LogTails();
    ASSERT_NO_FATAL_FAILURE(Settle());
    const std::vector<std::string> three = {"Aの一日目", "Aの二日目", "Bの三日目"};
    EXPECT_EQ(a_.Texts(), three);
    EXPECT_EQ(b_.Texts(), three);
    ExpectSameAndNoConflictCopies();

    // Both change the same day while apart.
    pair_->Pause();
    a_.WithDiary([](TNikki& n) {
        TNikkiDay* e = n.FindDay("2026", "12", "1");
        e->Text = "Aで書き足した";
        e->UDate = "20261205090000";
    });
    b_.WithDiary([](TNikki& n) {
        TNikkiDay* e = n.FindDay("2026", "12", "1");
        e->Text = "Bで書き足した";
        e->UDate = "20261205100000";
    });
    pair_->Scan();
    ASSERT_TRUE(pair_->WaitIdle(60s, false));
    pair_->Resume();
    ASSERT_TRUE(pair_->WaitConnected()) << pair_->LogTails();
    ASSERT_NO_FATAL_FAILURE(Settle());
    const std::string joined = std::string("Bで書き足した\r\n") + merge::kOtherComputerLine + "\r\nAで書き足した";
    std::vector<std::string> joinedThree = {"Aの二日目", "Bの三日目", joined};
    std::sort(joinedThree.begin(), joinedThree.end());
    EXPECT_EQ(a_.Texts(), joinedThree);
    EXPECT_EQ(b_.Texts(), joinedThree);
    ExpectSameAndNoConflictCopies();

    // Both import a picture of their own while apart: both give it number 0.
    pair_->Pause();
    const fs::path pictureA = tmp_.path() / "a-picked.jpg";
    const fs::path pictureB = tmp_.path() / "b-picked.jpg";
    test::WriteBytes(pictureA, test::MakeJpeg(64, 48, test::Gradient()));
    test::WriteBytes(pictureB, test::MakeJpeg(48, 64, [](int x, int y) {
                         return test::Rgb{static_cast<unsigned char>(255 - x), 40, static_cast<unsigned char>(y)};
                     }));
    const std::uint64_t photoA = a_.ImportIntoNewEntry(pictureA, "10", "20261210080000", "Aの写真");
    const std::uint64_t photoB = b_.ImportIntoNewEntry(pictureB, "11", "20261211080000", "Bの写真");
    ASSERT_NE(photoA, photoB);
    pair_->Scan();
    ASSERT_TRUE(pair_->WaitIdle(60s, false));
    pair_->Resume();
    ASSERT_TRUE(pair_->WaitConnected()) << pair_->LogTails();
    ASSERT_NO_FATAL_FAILURE(Settle());
    for (Computer* c : {&a_, &b_}) {
        EXPECT_EQ(c->PhotosOf("10"), std::vector<std::uint64_t>{photoA});
        EXPECT_EQ(c->PhotosOf("11"), std::vector<std::uint64_t>{photoB});
    }
    ExpectSameAndNoConflictCopies();

    // A edits a template while B adds a favourite.
    pair_->Pause();
    {
        TNikkiTemplateList t(a_.folder, a_.said);
        t.LoadFromFile();
        t[0]->Title = "水やり";
        t[0]->Text = "朝に水やり";
        ASSERT_TRUE(t.SaveToFile());
        TOkiniList o(b_.folder, b_.said);
        o.LoadFromFile();
        o.Add(std::make_unique<TOkini>(TOkini{"種苗店", "https://example.com/seeds", "春の注文"}));
        ASSERT_TRUE(o.SaveToFile());
    }
    pair_->Scan();
    ASSERT_TRUE(pair_->WaitIdle(60s, false));
    pair_->Resume();
    ASSERT_TRUE(pair_->WaitConnected()) << pair_->LogTails();
    ASSERT_NO_FATAL_FAILURE(Settle());
    for (Computer* c : {&a_, &b_}) {
        TNikkiTemplateList t(c->folder, c->said);
        t.LoadFromFile();
        EXPECT_EQ(t[0]->Title, "水やり");
        TOkiniList o(c->folder, c->said);
        o.LoadFromFile();
        ASSERT_EQ(o.Count(), 1u);
        EXPECT_EQ(o[0]->Url, "https://example.com/seeds");
    }
    ExpectSameAndNoConflictCopies();
}

TEST_F(SyncthingTest, anOverwrittenChangeComesBackWithoutAConflictCopy) {
    // With no conflict copies at all, the sync program keeps one side's file
    // and drops the other's change.
    ASSERT_NO_FATAL_FAILURE(SetUpPair(0));
    a_.WithDiary([](TNikki& n) { AddEntry(n, "1", "20261201080000", "共通"); });
    ASSERT_NO_FATAL_FAILURE(Settle());

    pair_->Pause();
    a_.WithDiary([](TNikki& n) { AddEntry(n, "2", "20261202080000", "Aだけの記入"); });
    std::this_thread::sleep_for(1100ms);  // B's file is the newer one
    b_.WithDiary([](TNikki& n) { AddEntry(n, "3", "20261203080000", "Bだけの記入"); });
    pair_->Scan();
    ASSERT_TRUE(pair_->WaitIdle(60s, false));
    pair_->Resume();
    ASSERT_TRUE(pair_->WaitConnected()) << pair_->LogTails();
    ASSERT_NO_FATAL_FAILURE(Settle());
    const std::vector<std::string> all = {"Aだけの記入", "Bだけの記入", "共通"};
    EXPECT_EQ(a_.Texts(), all);
    EXPECT_EQ(b_.Texts(), all);
    ExpectSameAndNoConflictCopies();
    // The files are CP932.
    EXPECT_NE(KeptVersions().find(cp932::FromUtf8WithReferences("Aだけの記入")), std::string::npos);
}

// One entry edited on A, then on B after it arrived there, and so on: each
// computer takes the other's edit, and the text is never joined with itself.
TEST_F(SyncthingTest, anEntryEditedInTurnIsNeverJoined) {
    ASSERT_NO_FATAL_FAILURE(SetUpPair(10));
    a_.WithDiary([](TNikki& n) { AddEntry(n, "1", "20261201080000", "種まき"); });
    ASSERT_NO_FATAL_FAILURE(Settle());
    for (int turn = 0; turn < 6; ++turn) {
        Computer& at = turn % 2 == 0 ? b_ : a_;
        const std::string text = "手入れ" + std::to_string(turn);
        at.WithDiary([&](TNikki& n) {
            TNikkiDay* e = n.FindDay("2026", "12", "1");
            e->Text = text;
            e->UDate = "2026120509000" + std::to_string(turn);
        });
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_EQ(a_.Texts(), std::vector<std::string>{text}) << "turn " << turn;
        EXPECT_EQ(b_.Texts(), std::vector<std::string>{text}) << "turn " << turn;
    }
    ExpectSameAndNoConflictCopies();
}

// Both computers save in turn while Syncthing runs, each program closed and
// started again between its saves: every entry ends on both.
TEST_F(SyncthingTest, aStormOfAlternatingSavesWithSyncRunningLosesNothing) {
    ASSERT_NO_FATAL_FAILURE(SetUpPair(10));
    std::vector<std::string> all;
    for (int i = 0; i < 20; ++i) {
        Computer& at = i % 2 == 0 ? a_ : b_;
        const std::string day = std::to_string(1 + i);
        const std::string text = std::string(i % 2 == 0 ? "A" : "B") + "の記入" + day;
        char sdate[32];
        std::snprintf(sdate, sizeof sdate, "202612%02d080000", 1 + i);
        at.WithDiary([&](TNikki& n) { AddEntry(n, day, sdate, text); });
        all.push_back(text);
        // Each program reads what arrived, as its watcher does.
        at.Reload();
        std::this_thread::sleep_for(150ms);
    }
    ASSERT_NO_FATAL_FAILURE(Settle());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(a_.Texts(), all);
    EXPECT_EQ(b_.Texts(), all);
    ExpectSameAndNoConflictCopies();
}

}  // namespace
}  // namespace harvelle
