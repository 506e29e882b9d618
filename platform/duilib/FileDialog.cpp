/*
 * Builds and runs a modal open-file dialog from a skin embedded as text, listing one folder at a
 * time and turning the user's choice into an absolute folder plus file names. onSkinLoaded looks
 * up the named controls and lists the first folder; notify routes clicks, list selection,
 * activation and Return presses to openFolder, selectionChanged, activate and accept. openFolder
 * rebuilds entries_ and the list rows together, so a row index is also an index into entries_.
 * accept fills folder_, files_ and accepted_ and closes the window, and show reports that result
 * once the modal loop ends.
 */
#include "FileDialog.h"

#include "UICommonControls.h"
#include "UIList.h"
#include "UIMarkup.h"

#include "os/os.h"

namespace DuiLib {
namespace {

// The control names here (FileList, FolderPath, FileName, Status, Title, Filter and the three
// buttons) are what onSkinLoaded and notify look up. The title label's font="1" refers to the
// second Font element, the bold 14-point one.
const char* kSkin = R"(<Window size="560,420" caption="0,0,0,30">
  <Font name="DejaVu Sans" size="12"/>
  <Font name="DejaVu Sans" size="14" bold="true"/>
  <VerticalLayout bkcolor="#FFF3F4F6" bordercolor="#FF6B7B8C" bordersize="1" inset="1,0,1,1">
    <Label name="Title" height="30" font="1" textcolor="#FFFFFFFF" bkcolor="#FF2A5288" textpadding="10,0,10,0"/>
    <HorizontalLayout height="26" padding="10,10,10,0" childpadding="6">
      <Label text="Look in:" width="70"/>
      <Edit name="FolderPath" bkcolor="#FFFFFFFF" bordercolor="#FF9AA5B1" bordersize="1"/>
      <Button name="ButtonUp" text="Up" width="50" bkcolor="#FFE1E5EA" bordercolor="#FF9AA5B1" bordersize="1"/>
    </HorizontalLayout>
    <List name="FileList" padding="10,8,10,0" multiselect="false" bkcolor="#FFFFFFFF" bordercolor="#FF9AA5B1"
          bordersize="1" inset="1,1,1,1" itemheight="20"/>
    <HorizontalLayout height="26" padding="10,8,10,0" childpadding="6">
      <Label text="File name:" width="70"/>
      <Edit name="FileName" bkcolor="#FFFFFFFF" bordercolor="#FF9AA5B1" bordersize="1" maxchar="4096"/>
    </HorizontalLayout>
    <HorizontalLayout height="26" padding="10,8,10,10" childpadding="6">
      <Label name="Filter" textcolor="#FF404040"/>
      <Button name="ButtonOpen" text="Open" width="80" bkcolor="#FFE1E5EA" bordercolor="#FF9AA5B1" bordersize="1"/>
      <Button name="ButtonCancel" text="Cancel" width="80" bkcolor="#FFE1E5EA" bordercolor="#FF9AA5B1" bordersize="1"/>
    </HorizontalLayout>
    <Label name="Status" height="18" padding="10,0,10,4" textcolor="#FFB00020"/>
  </VerticalLayout>
</Window>)";

// Every stored folder ends in "/", so current_ + name is always a path. An empty string becomes
// "/".
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// "a.ogg" "b.ogg" for several names, the bare name for one.
std::wstring joinNames(const std::vector<std::string>& names)
{
    // A single name is left unquoted so it reads like a plain typed name.
    if (names.size() == 1)
        return fromUtf8(names.front());
    std::wstring out;
    // {"a.ogg", "b.ogg"} gives "a.ogg" "b.ogg" with each name quoted and one space between them,
    // which splitNames reads back.
    for (const std::string& n : names)
        out += (out.empty() ? L"\"" : L" \"") + fromUtf8(n) + L"\"";
    return out;
}

// The names typed into the name field: quoted names, or one bare name.
std::vector<std::string> splitNames(const std::wstring& text)
{
    std::vector<std::string> out;
    // Without any quote the whole text is one name, even if it has spaces; an empty field yields
    // no names.
    if (text.find(L'"') == std::wstring::npos) {
        if (!text.empty())
            out.push_back(toUtf8(text));
        return out;
    }
    size_t at = 0;
    // Reads quote pairs from left to right: "a.ogg" "" "b.ogg gives {"a.ogg"}, because an empty
    // pair is skipped and an unmatched opening quote ends the scan.
    while ((at = text.find(L'"', at)) != std::wstring::npos) {
        const size_t end = text.find(L'"', at + 1);
        if (end == std::wstring::npos)
            break;
        if (end > at + 1)
            out.push_back(toUtf8(text.substr(at + 1, end - at - 1)));
        at = end + 1;
    }
    return out;
}

}  // namespace

OpenFileDialog::OpenFileDialog(OpenFileOptions options) : options_(std::move(options)) {}

Control* OpenFileDialog::createRootControl()
{
    std::string error;
    // A parse error text is not used; a failed load just yields whatever loadSkinText returns.
    return loadSkinText(kSkin, paintManager(), nullptr, error, "open-file dialog");
}

void OpenFileDialog::onSkinLoaded()
{
    PaintManager& pm = paintManager();
    // The controls are cached for the handlers below; they belong to the tree the paint manager
    // owns.
    list_ = dynamic_cast<List*>(pm.findControl(L"FileList"));
    path_ = dynamic_cast<Edit*>(pm.findControl(L"FolderPath"));
    name_ = dynamic_cast<Edit*>(pm.findControl(L"FileName"));
    status_ = dynamic_cast<Label*>(pm.findControl(L"Status"));
    list_->setMultiSelect(options_.multiple);
    pm.findControl(L"Title")->setText(options_.title);
    // With filterName "Theora Video Files" and patterns "*.ogv" the label reads "Theora Video
    // Files (*.ogv)"; with no name it reads "(*.ogv)".
    std::wstring filter = options_.filterName;
    if (!filter.empty())
        filter += L" ";
    filter += L"(" + options_.patterns + L")";
    pm.findControl(L"Filter")->setText(filter);
    // If the initial folder cannot be opened, the dialog falls back to the process's current
    // folder.
    const std::string start = options_.initialFolder.empty() ? os::currentFolder() : options_.initialFolder;
    if (!openFolder(start))
        openFolder(os::currentFolder());
}

bool OpenFileDialog::matches(const std::string& name) const
{
    // "*.ogg;*.oga" is tried as "*.ogg" and then "*.oga". Empty segments such as a trailing ";"
    // are skipped, so empty patterns match no file at all.
    const std::string patterns = toUtf8(options_.patterns);
    size_t at = 0;
    while (at <= patterns.size()) {
        size_t end = patterns.find(';', at);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string pattern = patterns.substr(at, end - at);
        if (!pattern.empty() && os::wildcardMatch(pattern, name))
            return true;
        at = end + 1;
    }
    return false;
}

bool OpenFileDialog::openFolder(const std::string& folder)
{
    // The folder is resolved and made absolute before the check. The early return comes before
    // current_ and entries_ are touched, so a folder that is not a folder changes nothing.
    const std::string absolute = withSlash(os::absolutePath(os::resolvePath(folder)));
    if (!os::isFolder(absolute))
        return false;
    std::vector<os::DirEntry> listing;
    os::listMatching(absolute + "*", listing);  // an empty folder lists nothing
    current_ = absolute;
    entries_.clear();
    // Folders first, then the files the filter lets through; names that
    // start with a dot are hidden.
    for (bool folders : {true, false})
        for (const os::DirEntry& e : listing)
            if (e.isFolder == folders && !e.name.empty() && e.name[0] != '.' && (folders || matches(e.name)))
                entries_.push_back({e.name, e.isFolder});
    // Rows are added in entries_ order, so list index i and entries_[i] describe the same item;
    // selectionChanged and activate depend on this. Folders get a trailing "/" in the row text
    // only.
    if (list_) {
        list_->removeAll();
        for (const Entry& e : entries_) {
            auto* item = new ListLabelElement;
            item->setText(fromUtf8(e.name) + (e.folder ? L"/" : L""));
            list_->add(item);
        }
    }
    if (path_)
        path_->setText(fromUtf8(current_));
    // Changing folder clears the typed name and any earlier error message.
    if (name_)
        name_->setText(L"");
    if (status_)
        status_->setText(L"");
    return true;
}

void OpenFileDialog::selectionChanged()
{
    if (!list_ || !name_)
        return;
    std::vector<std::string> names;
    // Selected folders are skipped. If only folders are selected, the name field keeps what it
    // had.
    for (int i : list_->selectedIndices())
        if (i < static_cast<int>(entries_.size()) && !entries_[static_cast<size_t>(i)].folder)
            names.push_back(entries_[static_cast<size_t>(i)].name);
    if (!names.empty())
        name_->setText(joinNames(names));
}

void OpenFileDialog::activate(int index)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return;
    // The entry is copied because openFolder clears entries_.
    const Entry entry = entries_[static_cast<size_t>(index)];
    if (entry.folder)
        openFolder(current_ + entry.name);
    else
        accept();
}

void OpenFileDialog::accept()
{
    std::vector<std::string> names = splitNames(name_ ? name_->text() : std::wstring());
    if (names.empty())
        return;
    // With multiple off, two quoted names are rejected with a message rather than trimmed down to
    // one.
    if (!options_.multiple && names.size() > 1) {
        status_->setText(L"Choose one file.");
        return;
    }
    // One typed name may lead to another folder, relative or absolute.
    if (names.size() == 1) {
        const std::string& typed = names.front();
        // A name starting with "/" is absolute; anything else is taken relative to current_.
        const std::string path = typed[0] == '/' ? typed : current_ + typed;
        if (os::isFolder(os::resolvePath(path))) {
            openFolder(path);
            return;
        }
        // A file outside the listed folder is accepted directly. With current_ "/a/b/" and typed
        // "../x.ogg", folder is "/a/b/../", which resolves to "/a/", and files_ is {"x.ogg"}. A
        // file in current_ itself goes on to the general check below.
        const size_t slash = path.find_last_of('/');
        const std::string folder = path.substr(0, slash + 1);
        if (os::isFile(os::resolvePath(path)) && folder != current_) {
            folder_ = withSlash(os::absolutePath(os::resolvePath(folder)));
            files_ = {path.substr(slash + 1)};
            accepted_ = true;
            close(1);
            return;
        }
    }
    // Every file must exist.
    for (const std::string& name : names)
        if (name.find('/') != std::string::npos || !os::isFile(os::resolvePath(current_ + name))) {
            status_->setText(fromUtf8(name) + L": no such file.");
            return;
        }
    // The names are kept in the order they appear in the name field, each checked to exist in
    // current_.
    folder_ = current_;
    files_ = names;
    accepted_ = true;
    close(1);
}

void OpenFileDialog::notify(Notification& n)
{
    // With no sender the name is empty, so no name comparison below matches.
    const std::wstring& sender = n.sender ? n.sender->name() : std::wstring();
    if (n.type == L"click") {
        if (sender == L"ButtonOpen")
            accept();
        else if (sender == L"ButtonCancel")
            close(0);
        else if (sender == L"ButtonUp" && current_.size() > 1) {
            // From "/home/user/" the trimmed text is "/home/user", and cutting after its last "/"
            // gives "/home/". At "/" (size 1) the Up button does nothing.
            const std::string trimmed = current_.substr(0, current_.size() - 1);
            openFolder(trimmed.substr(0, trimmed.find_last_of('/') + 1));
        }
    } else if (n.type == L"itemselect" && n.sender == list_) {
        selectionChanged();
    } else if (n.type == L"itemactivate" && n.sender == list_) {
        // The list passes the activated row index in wParam.
        activate(static_cast<int>(n.wParam));
    } else if (n.type == L"return") {
        if (n.sender == path_) {
            if (!openFolder(toUtf8(path_->text())))
                status_->setText(L"No such folder.");
        } else if (n.sender == name_)
            accept();
    }
}

long OpenFileDialog::handleMessage(const Message& msg)
{
    // Escape is handled here and not passed on, and it closes with result 0 like Cancel.
    if (msg.type == MessageType::KeyDown && msg.key == Key::Escape) {
        close(0);
        return 0;
    }
    return WindowImplBase::handleMessage(msg);
}

bool OpenFileDialog::show(WindowImplBase* owner)
{
    // The result is reset so that showing the same dialog again cannot report an earlier choice.
    accepted_ = false;
    folder_.clear();
    files_.clear();
    if (!create(owner, options_.title, Style::Popup, ExStyle::StaticEdge))
        return false;
    centerWindow();
    showModal();
    // The modal loop can return with the window still existing, so it is destroyed here before the
    // result is read.
    if (isWindow())
        destroyWindow();
    return accepted_;
}

bool showOpenFileDialog(WindowImplBase* owner, const OpenFileOptions& options, std::string& folder,
                        std::vector<std::string>& files)
{
    // The dialog lives only for this call; the results are copied out before it goes away.
    OpenFileDialog dialog(options);
    if (!dialog.show(owner))
        return false;
    folder = dialog.folder();
    files = dialog.files();
    return true;
}

}  // namespace DuiLib
