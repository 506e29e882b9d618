#include "FilesTogether.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileIdentity.h"
#include "Log.h"
#include "SaveSteps.h"
#include "Utility.h"

using saveSteps::keepForPuttingBack;
using saveSteps::kKeptSuffix;
using saveSteps::kNewSuffix;
using saveSteps::nameWithoutReplacing;
using saveSteps::removeOurs;
using saveSteps::writeTemporaryFile;
using saveSteps::writerOf;

namespace {

constexpr const char* kRecordSuffix = ".saving";
constexpr const char* kRecordHead = "files saved together";
constexpr size_t kRecordLimit = 64 * 1024;

bool isOurs(const std::string& path, const FileIdentity& identity)
{
    FileIdentity now;
    return identityOf(path, now) && now == identity;
}

// One file of a save, as the record gives it. Names are suffixes to the
// target's own path, so a record can name nothing but a save's own files.
struct RecordedFile {
    std::string fresh;  // the new file: target + fresh
    FileIdentity freshId;
    bool hadOld = false;  // a file stood at the target when the save began
    FileIdentity oldId;
    std::string kept;  // the old file kept for putting back: target + kept; "" none
    FileIdentity keptId;
};

struct SaveRecord {
    long writer = 0;
    std::vector<RecordedFile> files;
};

std::string identityText(const FileIdentity& id)
{
    return formatString("%llu:%lld:%lld", id.inode, id.size, id.changed);
}

std::string recordText(const SaveRecord& record)
{
    std::string text = std::string(kRecordHead) + "\n" + formatString("writer %ld\n", record.writer);
    for (const RecordedFile& file : record.files)
        text += "file " + file.fresh + " " + identityText(file.freshId) + " " +
                (file.hadOld ? identityText(file.oldId) : std::string("-")) + " " +
                (file.kept.empty() ? std::string("- -") : file.kept + " " + identityText(file.keptId)) + "\n";
    return text + "end\n";
}

std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    for (size_t at = 0; at <= line.size();) {
        const size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

template <class Number>
bool numberOf(std::string_view text, Number& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool parseIdentity(std::string_view text, FileIdentity& out)
{
    const size_t first = text.find(':');
    const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    return second != std::string_view::npos && numberOf(text.substr(0, first), out.inode) &&
           numberOf(text.substr(first + 1, second - first - 1), out.size) && numberOf(text.substr(second + 1), out.changed);
}

// The record of a save of `count` files; false for anything else, a record
// of another number of files or one that names what its writer would not.
bool parseRecord(std::string_view text, size_t count, SaveRecord& out)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return false;  // every line ends, the last one too
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() != count + 3 || lines[0] != kRecordHead || lines.back() != "end")
        return false;
    const auto head = wordsOf(lines[1]);
    if (head.size() != 2 || head[0] != "writer" || !numberOf(head[1], out.writer) || out.writer <= 0)
        return false;
    out.files.clear();
    for (size_t i = 0; i < count; ++i) {
        const auto words = wordsOf(lines[2 + i]);
        RecordedFile file;
        if (words.size() != 6 || words[0] != "file" || writerOf(words[1], kNewSuffix) != out.writer ||
            !parseIdentity(words[2], file.freshId))
            return false;
        file.fresh = words[1];
        file.hadOld = words[3] != "-";
        if (file.hadOld && !parseIdentity(words[3], file.oldId))
            return false;
        if (words[4] != "-" || words[5] != "-") {
            if (writerOf(words[4], kKeptSuffix) != out.writer || !parseIdentity(words[5], file.keptId))
                return false;
            file.kept = words[4];
        }
        out.files.push_back(std::move(file));
    }
    return true;
}

// Where each file of a recorded save stands now.
enum class Stage {
    New,      // the new file has taken its place
    Waiting,  // the old file (or none) is in its place, the new one beside it
    Old,      // the old file (or none) is in its place, no new one beside it
    Other,    // something the save did not leave: the files were changed since
};

// What the record asks for: the rest of the files into their places, every
// replaced file put back (a save that failed or was being undone), or nothing
// (the files were changed by hand since: the record no longer speaks for them).
enum class Course { Forward, Back, Void };

struct FoundSave {
    std::vector<std::string> targets;  // where each file is replaced, links followed
    SaveRecord record;
    std::vector<Stage> stages;
    Course course = Course::Void;
    // Why an old file could be neither put back nor set aside; the record
    // then stays, naming it, for the next settle to try again.
    int stuck = 0;

    // Beside the first file, so in a folder of the files.
    std::string recordPath() const { return targets.front() + kRecordSuffix; }
};

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The folders of the paths, each once ("" the working folder).
std::vector<std::string> foldersOf(const std::vector<std::string>& paths)
{
    std::vector<std::string> folders;
    for (const std::string& path : paths)
        if (std::find(folders.begin(), folders.end(), folderOf(path)) == folders.end())
            folders.push_back(folderOf(path));
    return folders;
}

Stage stageOf(const std::string& target, const RecordedFile& file)
{
    FileIdentity now;
    const bool there = identityOf(target, now);
    if (there && now == file.freshId)
        return Stage::New;
    const bool old = file.hadOld ? there && (now == file.oldId || (!file.kept.empty() && now == file.keptId)) : !there;
    if (!old)
        return Stage::Other;
    return isOurs(target + file.fresh, file.freshId) ? Stage::Waiting : Stage::Old;
}

// Files are replaced in order, so a save under way has a run of new files and
// the rest waiting; any other mix of new and old is a save being undone.
Course courseOf(const std::vector<Stage>& stages)
{
    if (std::find(stages.begin(), stages.end(), Stage::Other) != stages.end())
        return Course::Void;
    const auto rest = std::find_if(stages.begin(), stages.end(), [](Stage s) { return s != Stage::New; });
    return std::all_of(rest, stages.end(), [](Stage s) { return s == Stage::Waiting; }) ? Course::Forward : Course::Back;
}

// The record beside `targets`, read without waiting on whatever stands at
// its name; false when there is none (or nothing that reads as one).
bool findSave(const std::vector<std::string>& targets, FoundSave& save)
{
    save.targets = targets;
    const int fd = ::open(save.recordPath().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && size_t(st.st_size) <= kRecordLimit) {
        text.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pread(fd, text.data() + done, text.size() - done, off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        text.resize(done);
    }
    ::close(fd);
    if (text.empty() || !parseRecord(text, targets.size(), save.record))
        return false;
    save.stages.clear();
    for (size_t i = 0; i < targets.size(); ++i)
        save.stages.push_back(stageOf(targets[i], save.record.files[i]));
    save.course = courseOf(save.stages);
    return true;
}

// The file a reader should read for file `i` of a found save: its own name
// (`given`) unless the save is to be taken forward or back; "" for no file.
std::string fileToRead(const FoundSave& save, size_t i, const std::string& given)
{
    const RecordedFile& file = save.record.files[i];
    const std::string& target = save.targets[i];
    if (save.course == Course::Forward && save.stages[i] == Stage::Waiting)
        return target + file.fresh;
    if (save.course == Course::Back && save.stages[i] == Stage::New) {
        if (!file.hadOld)
            return {};
        if (!file.kept.empty() && isOurs(target + file.kept, file.keptId))
            return target + file.kept;
    }
    return given;
}

// Every replaced file of a save put back, the last first; each that is
// becomes Old. One that cannot be stays New, its old file (the only copy
// of those bytes) is set aside under a name that no clean-up touches, and
// the line says where. Where even that cannot be, the line names the kept
// file and the record stays to keep it (`stuck`).
void putBack(FoundSave& save)
{
    for (size_t i = save.targets.size(); i-- > 0;) {
        if (save.stages[i] != Stage::New)
            continue;
        const RecordedFile& file = save.record.files[i];
        const std::string& target = save.targets[i];
        if (!file.hadOld) {
            os::fileStep("unlink", target);
            if (::unlink(target.c_str()) != 0 && errno != ENOENT)
                Log::error("Unable to remove %s, which a failed save left in its place (%s)", target.c_str(),
                           os::describeFileError(errno).c_str());
            else
                save.stages[i] = Stage::Old;
            continue;
        }
        const std::string kept = target + file.kept;
        if (file.kept.empty() || !isOurs(kept, file.keptId))
            continue;  // nothing of the old file is left to put back
        os::fileStep("rename", target);
        if (::rename(kept.c_str(), target.c_str()) != 0) {
            const int error = errno;
            std::string aside;
            const int asideError = saveSteps::setAside(kept, target, aside);
            if (asideError != 0 && save.stuck == 0)
                save.stuck = asideError;
            Log::error("Unable to put back the old %s: it is kept as %s (%s)", target.c_str(),
                       (asideError == 0 ? aside : kept).c_str(),
                       os::describeFileError(error, os::kindAt(target)).c_str());
        } else {
            save.stages[i] = Stage::Old;
        }
    }
}

// Takes a found save to its end: the files still waiting into their places
// in order, or, once one cannot go, every replaced file put back; then what
// the record names goes, and the record last, so that a kill in between
// leaves a record that asks for nothing more. True when every file took its
// place, or every replaced one is back; else false with errno, and `failed`
// telling which file could not take its place (the count of files when one
// could only not be put back, and the record stays).
bool carryOut(FoundSave& save, size_t& failed)
{
    int error = 0;
    failed = save.targets.size();
    for (size_t i = 0; save.course == Course::Forward && i < save.targets.size(); ++i) {
        if (save.stages[i] != Stage::Waiting)
            continue;
        const std::string fresh = save.targets[i] + save.record.files[i].fresh;
        os::fileStep("rename", save.targets[i]);
        if (::rename(fresh.c_str(), save.targets[i].c_str()) != 0) {
            error = errno;
            failed = i;
            save.course = Course::Back;
        } else {
            save.stages[i] = Stage::New;
        }
    }
    if (save.course == Course::Back)
        putBack(save);
    for (size_t i = 0; i < save.targets.size(); ++i) {
        const RecordedFile& file = save.record.files[i];
        if (isOurs(save.targets[i] + file.fresh, file.freshId))
            removeOurs(save.targets[i] + file.fresh);
        const bool notPutBack = save.course == Course::Back && save.stages[i] == Stage::New;
        if (!file.kept.empty() && !notPutBack && isOurs(save.targets[i] + file.kept, file.keptId))
            removeOurs(save.targets[i] + file.kept);
    }
    if (save.stuck == 0)
        removeOurs(save.recordPath());
    if (error == 0)
        error = save.stuck;
    errno = error;
    return error == 0;
}

// Why this process may not make and remove names in every folder a save
// touches (so that taking it forward or back would stop half-way), in the
// system's words (a read-only disk is not a permission); 0 when it may.
int whyUnchangeable(const FoundSave& save)
{
    for (const std::string& folder : foldersOf(save.targets))
        if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return errno;
    return 0;
}

// The writer's id in a name that a save of `targets` makes beside one of
// them (or beside the record, next to the first); 0 for any other name.
long leftoverWriter(const std::vector<std::string>& targets, const std::string& name)
{
    for (size_t i = 0; i < targets.size(); ++i) {
        if (name.size() <= targets[i].size() || name.compare(0, targets[i].size(), targets[i]) != 0)
            continue;
        std::string_view suffix(name);
        suffix.remove_prefix(targets[i].size());
        const std::string_view record = kRecordSuffix;
        long writer = writerOf(suffix, kNewSuffix);
        if (writer == 0)
            writer = writerOf(suffix, kKeptSuffix);
        if (writer == 0 && i == 0 && suffix.starts_with(record))
            writer = writerOf(suffix.substr(record.size()), kNewSuffix);
        if (writer != 0)
            return writer;
    }
    return 0;
}

// Removes what saves of `targets` that were killed left beside them: only
// the names such a save makes, never one in `keep` (what a record that
// still stands names). Holding the files' lock (`locked`), which every
// writer of those names takes, each is a killed save's, whatever process
// now has its writer's id; without it, only those whose writer's id no
// process has (an id given again after a restart only puts the clean-up
// off). An old file that a failed put-back left is never among them: it
// was set aside, or its record stands. One listing of each folder.
void clearLeftovers(const std::vector<std::string>& targets, bool locked, const std::vector<std::string>& keep = {})
{
    for (const std::string& folder : foldersOf(targets)) {
        std::vector<os::DirEntry> entries;
        if (!os::listMatching(folder + "*", entries))
            continue;
        for (const os::DirEntry& entry : entries) {
            const std::string path = folder + entry.name;
            if (entry.isFolder || std::find(keep.begin(), keep.end(), path) != keep.end())
                continue;
            const long writer = leftoverWriter(targets, path);
            if (writer != 0 && (locked || !os::otherProcessRuns(writer)))
                removeOurs(path);
        }
    }
}

// Takes a save of `targets` that was cut short to its end, when this one
// may write there, then clears what killed saves left. Holding the files'
// lock (`locked`), a record found is a killed save's; without one to hold,
// a record whose writer's id runs is another's save under way
// (`othersSave`), left alone. True when no record stands any more; else
// false with errno.
bool settle(const std::vector<std::string>& targets, bool locked, bool* othersSave = nullptr)
{
    FoundSave save;
    int error = 0;
    if (othersSave)
        *othersSave = false;
    if (findSave(targets, save)) {
        size_t failed = 0;
        if (!locked && os::otherProcessRuns(save.record.writer)) {
            error = EBUSY;
            if (othersSave)
                *othersSave = true;
        } else if ((error = whyUnchangeable(save)) == 0 && !carryOut(save, failed)) {
            error = errno;
        }
    }
    // What a record that still stands names stays with it.
    FoundSave standing;
    std::vector<std::string> keep;
    const bool stands = findSave(targets, standing);
    if (stands)
        for (size_t i = 0; i < targets.size(); ++i) {
            keep.push_back(targets[i] + standing.record.files[i].fresh);
            keep.push_back(targets[i] + standing.record.files[i].kept);
        }
    clearLeftovers(targets, locked, keep);
    errno = !stands ? 0 : error != 0 ? error : EEXIST;
    return !stands;
}

// Each path with links followed, as a save replaces it; false with errno.
bool targetsOf(const std::vector<std::string>& paths, std::vector<std::string>& targets)
{
    targets.clear();
    for (const std::string& path : paths) {
        std::string target;
        if (!os::linkTarget(path, target))
            return false;
        targets.push_back(std::move(target));
    }
    return !targets.empty();
}

// The folder whose lock holds the files at `targets`: the one that holds
// the record of a save of them.
std::string lockFolderOf(const std::vector<std::string>& targets) { return folderOf(targets.front()); }

os::FolderLock lockOf(const std::vector<std::string>& targets)
{
    return os::FolderLock::take(lockFolderOf(targets), kFilesTogetherWait);
}

// Whether two targets are one file: the same file, or, where none stands
// yet, the same name in the same folder however it is reached.
bool oneFile(const std::string& a, const std::string& b)
{
    if (os::sameFile(a, b))
        return true;
    const auto nameOf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    const auto placeOf = [](const std::string& path) {
        const std::string folder = folderOf(path);
        return folder.empty() ? std::string(".") : folder;
    };
    return nameOf(a) == nameOf(b) && os::sameFile(placeOf(a), placeOf(b));
}

void flushFolder(const std::string& folder)
{
    os::fileStep("flush folder", folder);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // some file systems cannot flush a folder; the record is still whole
        ::close(fd);
    }
}

// The record written whole beside its place and named there, so a half
// record never counts, then flushed with the names of the new files.
// Holding the files' lock, it replaces what stands there (no save's record:
// the settle took any to its end). Without the lock it never replaces
// anything: a record there is another save's under way (`othersSave`,
// EBUSY), whose files this one would otherwise mix with its own.
bool writeRecord(const FoundSave& save, bool locked, bool& othersSave)
{
    std::string temporary;
    const std::string path = save.recordPath();
    if (!writeTemporaryFile(path, recordText(save.record), false, true, temporary))
        return false;
    int error = 0;
    if (locked) {
        os::fileStep("rename", path);
        error = ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    } else if ((error = nameWithoutReplacing(temporary, path)) == EEXIST) {
        othersSave = true;
        error = EBUSY;
    }
    if (error != 0) {
        removeOurs(temporary);
        errno = error;
        return false;
    }
    for (const std::string& folder : foldersOf(save.targets))
        flushFolder(folder);
    return true;
}

}  // namespace

bool writeFilesTogether(const std::vector<FileWrite>& files, size_t& failed, TogetherFailure* failure)
{
    failed = files.size();
    TogetherFailure unused;
    TogetherFailure& why = failure ? *failure : unused;
    why = {};
    FoundSave save;
    const auto fail = [&failed](size_t index, int error) {
        failed = index;
        errno = error;
        return false;
    };
    std::vector<std::string> paths;
    for (const FileWrite& file : files)
        paths.push_back(file.path);
    if (!targetsOf(paths, save.targets))
        return files.empty() || fail(save.targets.size(), errno);
    // Anything but a regular file in a file's place is the user's: refused
    // before anything is written, never replaced and never waited on.
    for (size_t i = 0; i < save.targets.size(); ++i) {
        const os::FileKind kind = os::kindAt(save.targets[i]);
        if (kind != os::FileKind::File) {
            why.found = kind;
            return fail(i, kind == os::FileKind::Folder ? EISDIR : EINVAL);
        }
    }
    // One file in two places would end up holding the last one's bytes.
    for (size_t i = 1; i < save.targets.size(); ++i)
        for (size_t earlier = 0; earlier < i; ++earlier)
            if (oneFile(save.targets[earlier], save.targets[i])) {
                why.sameAs = earlier;
                return fail(i, EINVAL);
            }
    // Held to the end of the clean-up: no other writer of the files runs
    // meanwhile, and none waits past the bound.
    const os::FolderLock lock = lockOf(save.targets);
    if (lock.state() == os::FolderLock::State::Taken) {
        why.taken = true;
        return fail(0, EWOULDBLOCK);
    }
    // A save cut short before is finished first; one that cannot be stays as
    // it is, so its record is never written over.
    if (!settle(save.targets, lock.held(), &why.taken))
        return fail(0, errno);

    // Every new file whole on disk before any old one is touched.
    std::vector<std::string> made;  // removed again should the save stop before its record stands
    const auto stop = [&](size_t index) {
        const int error = errno;
        for (const std::string& name : made)
            removeOurs(name);
        return fail(index, error);
    };
    save.record.writer = long(::getpid());
    save.record.files.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::string temporary;
        if (!writeTemporaryFile(save.targets[i], files[i].content, files[i].textMode, true, temporary))
            return stop(i);
        made.push_back(temporary);
        save.record.files[i].fresh = temporary.substr(save.targets[i].size());
    }
    for (size_t i = 0; i < files.size(); ++i) {
        RecordedFile& file = save.record.files[i];
        // Only a file that a later one may fail after needs keeping.
        std::string kept;
        if (i + 1 < files.size() && !keepForPuttingBack(save.targets[i], kept))
            return stop(i);
        if (!kept.empty()) {
            made.push_back(kept);
            file.kept = kept.substr(save.targets[i].size());
            if (!identityOf(kept, file.keptId))
                return stop(i);
        }
        file.hadOld = identityOf(save.targets[i], file.oldId);
        if (!identityOf(save.targets[i] + file.fresh, file.freshId))
            return stop(i);
    }
    if (!writeRecord(save, lock.held(), why.taken))
        return stop(0);
    // Without the lock another save may have put its files in place since
    // this one looked at them (its record gone again before this one's came):
    // this record would not speak for the files, so it is taken back.
    if (!lock.held())
        for (size_t i = 0; i < files.size(); ++i)
            if (stageOf(save.targets[i], save.record.files[i]) != Stage::Waiting) {
                removeOurs(save.recordPath());
                why.taken = true;
                errno = EBUSY;
                return stop(0);
            }
    save.stages.assign(files.size(), Stage::Waiting);
    save.course = Course::Forward;
    if (!carryOut(save, failed)) {
        const int error = errno;
        why.found = os::kindAt(save.targets[failed]);
        return fail(failed, error);
    }
    return true;
}

os::FolderLock lockFilesTogether(const std::vector<std::string>& paths)
{
    std::vector<std::string> targets;
    return targetsOf(paths, targets) ? lockOf(targets) : os::FolderLock();
}

bool filesTogetherLockFolder(const std::vector<std::string>& paths, std::string& folder)
{
    std::vector<std::string> targets;
    if (!targetsOf(paths, targets))
        return false;
    folder = lockFolderOf(targets);
    return true;
}

std::vector<std::string> filesTogetherToRead(const std::vector<std::string>& paths)
{
    std::vector<std::string> targets;
    FoundSave save;
    if (!targetsOf(paths, targets) || !findSave(targets, save))
        return paths;
    std::vector<std::string> read;
    for (size_t i = 0; i < paths.size(); ++i)
        read.push_back(fileToRead(save, i, paths[i]));
    return read;
}

bool openFileTogether(const std::vector<std::string>& paths, size_t index,
                      const std::function<bool(const std::string& path)>& open)
{
    std::string path = filesTogetherToRead(paths)[index];
    for (int tries = 1;; ++tries) {
        if (open(path))
            return true;
        if (errno != ENOENT || tries == kResolvesAtAnOpen)
            return false;
        std::string again = filesTogetherToRead(paths)[index];
        if (again == path) {
            errno = ENOENT;  // what stands for the file is not there
            return false;
        }
        path = std::move(again);
    }
}

std::FILE* openRegularFileTogether(const std::vector<std::string>& paths, size_t index, std::string& path,
                                   os::FileKind& found)
{
    std::FILE* file = nullptr;
    openFileTogether(paths, index, [&](const std::string& named) {
        path = named;
        found = os::FileKind::File;
        errno = ENOENT;
        file = named.empty() ? nullptr : os::openRegularFile(named, found);
        return file != nullptr;
    });
    return file;
}

bool settleFilesTogether(const std::vector<std::string>& paths)
{
    std::vector<std::string> targets;
    if (!targetsOf(paths, targets))
        return false;
    const os::FolderLock lock = lockOf(targets);
    if (lock.state() == os::FolderLock::State::Taken) {
        errno = EWOULDBLOCK;
        return false;
    }
    return settle(targets, lock.held());
}

void clearKilledSaves(const std::vector<std::string>& paths)
{
    // a save of a link works beside the file it names
    std::vector<std::string> targets;
    for (const std::string& path : paths) {
        std::string target;
        targets.push_back(os::linkTarget(path, target) ? target : os::resolvePath(path));
    }
    clearLeftovers(targets, false);
}
