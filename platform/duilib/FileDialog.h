// The open-file dialog: a toolkit window of our own that lists the folders
// and the files matching one filter of a folder, lets the user move between
// folders and pick one file or several, and gives back only files that
// exist. Paths are UTF-8.
#pragma once

#include "WindowImplBase.h"

#include <string>
#include <vector>

namespace DuiLib {

class Edit;
class Label;
class List;

struct OpenFileOptions {
    std::wstring title = L"Open";
    std::wstring filterName;         // "Theora Video Files"
    std::wstring patterns = L"*.*";  // ";"-separated, Windows wildcard rules
    std::string initialFolder;       // empty: the current folder
    bool multiple = false;
};

class OpenFileDialog : public WindowImplBase {
public:
    explicit OpenFileDialog(OpenFileOptions options);

    // Shows the dialog modally over `owner` (may be null). True when files
    // were chosen; then folder() is the absolute folder with a trailing "/"
    // and files() the chosen names inside it, in list order.
    bool show(WindowImplBase* owner);
    const std::string& folder() const { return folder_; }
    const std::vector<std::string>& files() const { return files_; }

    // The folder being listed (absolute, with a trailing "/").
    const std::string& currentFolder() const { return current_; }
    // Lists another folder; false (and nothing changed) when it cannot be read.
    bool openFolder(const std::string& folder);

    std::wstring windowClassName() const override { return L"OpenFileDialog"; }
    Control* createRootControl() override;
    void onSkinLoaded() override;
    void notify(Notification& notification) override;
    long handleMessage(const Message& msg) override;

private:
    struct Entry {
        std::string name;
        bool folder;
    };
    void accept();
    void selectionChanged();
    void activate(int index);
    bool matches(const std::string& name) const;

    OpenFileOptions options_;
    std::string current_;
    std::vector<Entry> entries_;
    std::string folder_;
    std::vector<std::string> files_;
    bool accepted_ = false;
    List* list_ = nullptr;
    Edit* path_ = nullptr;
    Edit* name_ = nullptr;
    Label* status_ = nullptr;
};

// Shows an OpenFileDialog; see there.
bool showOpenFileDialog(WindowImplBase* owner, const OpenFileOptions& options, std::string& folder,
                        std::vector<std::string>& files);

}  // namespace DuiLib
