// The record a save of files together leaves beside them, as a reader and
// the editor's open take it. A pair "a.xml", "a.bin" stands in a folder with
// the new files and the kept old file a killed save would leave beside it;
// the first byte says how far that save had come (0: nothing replaced,
// 1: "a.xml" replaced, 2: both), the rest is the record. In the record,
// "$0" to "$4" become what tells the files apart on disk (the new "a.xml",
// the new "a.bin", the old ones, the kept one), so that records that match
// the files can be reached. Whatever the record says, no file but the
// pair's and the names a save makes for them is touched: not the user's,
// nor an old file that a failed put-back set aside.
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "FilesTogether.h"
#include "FuzzSupport.h"

namespace {

// A writer whose id no process has.
constexpr const char* kWriter = "999999999";

std::string identity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "0:0:0";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::removeAll("Pair");
    const std::string w = kWriter;
    const std::string files[] = {"Pair/a.xml." + w + "-0.tmp", "Pair/a.bin." + w + "-1.tmp", "Pair/a.xml",
                                 "Pair/a.bin", "Pair/a.xml." + w + "-2.old"};
    fuzz::writeFile(files[0], "new names");
    fuzz::writeFile(files[1], "new shapes");
    fuzz::writeFile(files[2], "old names");
    fuzz::writeFile(files[3], "old shapes");
    fuzz::writeFile(files[4], "old names");
    fuzz::writeFile("Pair/keep.txt", "the user's");
    fuzz::writeFile("Pair/a.xml.old", "set aside");
    std::string identities[5];
    for (int i = 0; i < 5; ++i)
        identities[i] = identity(files[i]);
    const int replaced = size ? data[0] % 3 : 0;
    for (int i = 0; i < replaced; ++i)
        std::rename(files[i].c_str(), files[2 + i].c_str());

    std::string record(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    for (size_t at = record.find('$'); at != std::string::npos; at = record.find('$', at + 1))
        if (at + 1 < record.size() && record[at + 1] >= '0' && record[at + 1] <= '4')
            record.replace(at, 2, identities[record[at + 1] - '0']);
    fuzz::writeFile("Pair/a.xml.saving", record);

    const std::vector<std::string> pair = {"Pair/a.xml", "Pair/a.bin"};
    for (const std::string& path : filesTogetherToRead(pair))
        fuzz::readFile(path);
    settleFilesTogether(pair);
    if (fuzz::readFile("Pair/keep.txt") != "the user's" || fuzz::readFile("Pair/a.xml.old") != "set aside") {
        std::fprintf(stderr, "a file that is no part of the pair was touched\n");
        std::abort();
    }
    fuzz::resetLog();
    return 0;
}
