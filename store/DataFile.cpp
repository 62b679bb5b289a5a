#include "store/DataFile.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"

namespace harvelle {

DataFile::DataFile(std::filesystem::path path, Notifier& notifier, std::string readFailed, std::string saveFailed)
    : path_(std::move(path)),
      notifier_(notifier),
      readFailed_(std::move(readFailed)),
      saveFailed_(std::move(saveFailed)) {}

void LogFileProblem(const std::string& what, const std::filesystem::path& file, const std::string& cause) {
    std::fprintf(stderr, "harvelle: %s %s: %s\n", what.c_str(), file.c_str(), cause.c_str());
}

DataFile::LoadResult DataFile::Load(const std::function<void(const xml::Document&)>& read) {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        return LoadResult::Missing;
    }
    std::optional<xml::Document> doc;
    try {
        doc.emplace(xml::Document::Load(path_));
    } catch (const std::exception& e) {
        ReportReadFailure(e.what());
        return LoadResult::Unparsed;
    }
    try {
        read(*doc);
        return LoadResult::Loaded;
    } catch (const std::exception& e) {
        ReportReadFailure(e.what());
        return LoadResult::Partial;
    }
}

void DataFile::ReportReadFailure(const std::string& cause) {
    LogFileProblem("cannot read", path_, cause);
    keepUnreadable_ = true;
    notifier_.Notify(readFailed_);
}

bool DataFile::Save(const std::function<void(xml::Node& root)>& build) {
    try {
        xml::Document doc = xml::Document::Create("data");
        xml::Node root = doc.Root();
        build(root);
        files::ReplaceDataFile(path_, doc.Serialize(), keepUnreadable_);
        return true;
    } catch (const std::exception& e) {
        LogFileProblem("cannot save", path_, e.what());
        notifier_.Notify(saveFailed_);
        return false;
    }
}

}  // namespace harvelle
