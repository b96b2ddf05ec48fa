/*
 * Turns Markdown source text into a finished book description. PublishBook reads the file and
 * passes its bytes to PublishText, which splits off the front matter as settings, parses the rest
 * into a document and gives both to ComposeBook. Failures in those steps are caught there and
 * thrown again with the source's name in front.
 */
#include "tools/publisher/publisher.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "tools/publisher/composer.h"
#include "tools/publisher/document.h"
#include "tools/publisher/hyphenation.h"
#include "tools/publisher/settings.h"
#include "tools/publisher/sourceerror.h"

namespace {

std::string ReadSource(const std::filesystem::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error(source.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets the fail bit on text, not on in, so it comes back as an empty string and
    // not as an error.
    if (in.bad()) throw std::runtime_error(source.string() + ": cannot be read");
    return text.str();
}

}  // namespace

TBookDescription PublishText(const std::string& text, const std::filesystem::path& folder,
                             const std::string& sourceName, const TPublishOptions& options) {
    try {
        const std::string title = std::filesystem::path(sourceName).stem().string();
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // some editors start UTF-8 files with it
        std::string_view source = text;
        if (source.starts_with(kByteOrderMark)) source.remove_prefix(kByteOrderMark.size());
        TSplitSource split = SplitFrontMatter(source, folder, title);
        const TDocument document = ReadDocument(split.Body, folder);
        std::unique_ptr<THyphenator> hyphenator;
        if (split.Settings.Hyphenate)
            hyphenator = std::make_unique<THyphenator>(
                options.HyphenationDictionary.empty() ? kEnglishHyphenation : options.HyphenationDictionary);
        return ComposeBook(split.Settings, document, hyphenator.get(), options.OnPage);
    } catch (const TSourceError& error) {
        const std::string where = error.Line > 0 ? ":" + std::to_string(error.Line) : "";
        throw std::runtime_error(sourceName + where + ": " + error.what());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(sourceName + ": " + error.what());
    }
}

TBookDescription PublishBook(const std::filesystem::path& source, const TPublishOptions& options) {
    return PublishText(ReadSource(source), source.parent_path(), source.string(), options);
}
