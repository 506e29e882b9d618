/*
 * Builds one table of texts keyed "key.language" from one or more INI files, then answers lookups
 * from that table. create allocates the object and runs init, which calls loadFile once per file.
 * Each file's values are moved out of its reader, the language-description entries are dropped,
 * and the rest are merged in so that a key already present stays. The program-wide copy lives in a
 * ProgramWide holder that setTranslations writes and getTranslations and the free translate read.
 */
#include "Translations.h"

#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "File.h"
#include "ProgramWide.h"
#include "Settings.h"
#include "os/os.h"

namespace {

ProgramWide<Translations> programTranslations;

// Keys come lower-cased from the reader, so "Language:" in any case matches.
constexpr std::string_view languageSectionPrefix = "language:";

}  // namespace

std::shared_ptr<Translations> Translations::create(const std::string& path, const std::string& language)
{
    // The nothrow allocation turns out-of-memory into nullptr, so create returns empty instead of
    // throwing.
    std::shared_ptr<Translations> translations(new (std::nothrow) Translations());
    if (!translations || !translations->init(path, language))
        return nullptr;
    return translations;
}

bool Translations::init(const std::string& path, const std::string& language)
{
    if (os::isFolder(path)) {
        const std::string folder = File::addTrailingSeparator(path);
        std::vector<std::string> names;
        // When listing or any file fails, currentLanguage stays "". A lookup of "ButtonSave" then
        // tries "buttonsave." first and falls back to English, so the texts already loaded still
        // show in English.
        if (!File::listFiles(folder + "*.ini", names))
            return true;
        for (const auto& name : names)
            if (!loadFile(folder + name))
                return true;
    } else if (!loadFile("Translations.ini")) {
        return true;
    }
    currentLanguage = language;
    return true;
}

bool Translations::loadFile(const std::string& path)
{
    const auto reader = readIniFile(path);
    if (!reader)
        return false;
    // The texts move over whole. Keys come in order, so each goes in just
    // after the one before: a file of 100,000 texts loads in linear time.
    auto values = reader->takeValues();
    auto next = texts.begin();
    while (!values.empty()) {
        // extract takes the node itself out of the map, so no text is copied. A node that hits
        // continue is simply destroyed.
        auto text = values.extract(values.begin());
        // Section "Language:French" with entry "Name" arrives as "language:french.name" and is
        // skipped.
        if (std::string_view(text.key()).starts_with(languageSectionPrefix))
            continue;
        // an earlier file's text stays
        next = std::next(texts.insert(next, std::move(text)));
    }
    return true;
}

std::string Translations::translate(const std::string& key) const
{
    if (key.empty() || (key[0] >= '0' && key[0] <= '9'))
        return key;
    // Language "French" and key "ButtonSave" give "buttonsave.french", which is the form the
    // reader stored.
    auto found = texts.find(INIReader::BuildKey(key, currentLanguage, true));
    if (found != texts.end())
        return found->second;
    if (currentLanguage != "English") {
        found = texts.find(INIReader::BuildKey(key, "English", true));
        if (found != texts.end())
            return found->second;
    }
    return key;
}

std::shared_ptr<Translations> getTranslations() { return programTranslations.get(); }

std::string translate(const std::string& key)
{
    const auto translations = getTranslations();
    // The local copy keeps the object alive for the call even if setTranslations replaces it
    // meanwhile.
    return translations ? translations->translate(key) : key;
}

void setTranslations(std::shared_ptr<Translations> translations) { programTranslations.set(std::move(translations)); }
