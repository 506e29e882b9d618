// User-interface texts in the user's language, from "Translations.ini" or
// from every "*.ini" of a translations folder. Each section is a text key;
// its entries map a language name to the text:
//
//   [ButtonSave]
//   English = Save
//   French = Enregistrer
//
// Sections whose name starts with "Language:" describe a language and hold
// no texts. Lookups fall back to English and then to the key itself.
// Filled once, read-only afterwards, so concurrent lookups are safe.
#pragma once

#include <map>
#include <memory>
#include <string>

class Translations {
public:
    // Loads the texts (see init); never empty except when out of memory.
    // `language` is the program's UI language: the editor's languageName,
    // the trainer's global settings language.
    static std::shared_ptr<Translations> create(const std::string& path, const std::string& language);

    // When `path` is a folder, every "*.ini" in it in name order (the first
    // that fails to parse stops the loading); otherwise "Translations.ini"
    // of the working folder, whatever `path` names. The language is set
    // only when every file loaded. Always true.
    bool init(const std::string& path, const std::string& language);

    // Adds the texts of one file; a key already known from an earlier file
    // is kept. False when the file is missing or does not parse; one that
    // exists is then named in Log.html with its first bad line or why.
    bool loadFile(const std::string& path);

    // The text of `key` in the current language, else in English, else the
    // key itself. The empty key and keys starting with a digit are returned
    // unchanged. Keys and language names match in any letter case.
    std::string translate(const std::string& key) const;

    const std::string& getCurrentLanguage() const { return currentLanguage; }

private:
    Translations() = default;

    std::string currentLanguage;
    std::map<std::string, std::string> texts;  // "key.language", lower-cased
};

// The program-wide translations of either program: set at start-up, reset
// (empty) at shut-down; the getter returns a copy, empty when unset. May be
// called from any thread.
std::shared_ptr<Translations> getTranslations();
void setTranslations(std::shared_ptr<Translations> translations);

// `key` through the program-wide translations; the key itself without them.
std::string translate(const std::string& key);
