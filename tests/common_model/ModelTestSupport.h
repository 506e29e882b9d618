// Fixtures shared by the model tests: a fresh working folder with the log
// read back from it, a zone display of chosen sizes, and a painter that
// records what is drawn.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

#include "Action.h"
#include "Log.h"
#include "Painter.h"
#include "ZoneDisplay.h"
#include "ZoneManager.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

// How often "<file>:<line> <message>" stands in the log text ("" file: the
// message alone, wherever it is).
inline int countChecks(const std::string& log, const std::string& file, const std::string& message)
{
    int count = 0;
    for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1)) {
        if (file.empty()) {
            ++count;
            continue;
        }
        // Walk back over " <digits>:" to the file name.
        size_t p = at;
        if (p == 0 || log[--p] != ' ')
            continue;
        size_t digits = 0;
        while (p > 0 && log[p - 1] >= '0' && log[p - 1] <= '9') {
            --p;
            ++digits;
        }
        if (digits == 0 || p == 0 || log[--p] != ':' || p < file.size())
            continue;
        if (log.compare(p - file.size(), file.size(), file) == 0)
            ++count;
    }
    return count;
}

inline std::shared_ptr<Action> makeAction(int type, const std::string& parameter, const std::string& target,
                                          bool immediate)
{
    auto action = Action::create();
    action->type = type;
    action->parameter = parameter;
    action->branchID = target;
    action->immediate = immediate;
    return action;
}

// Runs `work` while files cannot grow past `bytes` (writes then fail as on a
// full disk, also for root). Returns what `work` returned.
template <class Work>
bool withFileSizeLimit(rlim_t bytes, Work work)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool result = work();
    setrlimit(RLIMIT_FSIZE, &old);
    return result;
}

// A test in its own working folder, whose log messages can be read back.
class ModelTest : public ::testing::Test {
protected:
    ModelTest() { Log::resetForTesting(); }
    ~ModelTest() override
    {
        Log::releaseInstance();
        Log::resetForTesting();
        setZoneDisplay(nullptr);
        setZoneManager(nullptr);
        currentVideoPath.clear();
    }

    // The messages logged since the last call (the log is written and restarted).
    std::string takeLog()
    {
        return takeLogText();  // the folder is the working folder
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string goldenFile(const std::string& name)
    {
        return readFile(std::string(TREMAVEN_SOURCE_DIR) + "/tests/common_model/golden/" + name);
    }

    TempFolder folder;
};

class TestFont : public PainterFont {};

class FixedZoneDisplay : public ZoneDisplay {
public:
    FixedZoneDisplay(int displayWidth, int displayHeight, int videoWidth, int videoHeight)
        : displayWidth(displayWidth), displayHeight(displayHeight), videoWidth(videoWidth), videoHeight(videoHeight)
    {
    }
    int getDisplayWidth() const override { return displayWidth; }
    int getDisplayHeight() const override { return displayHeight; }
    int getVideoWidth() const override { return videoWidth; }
    int getVideoHeight() const override { return videoHeight; }
    const PainterFont* getPointLabelFont() const override { return &font; }

    int displayWidth, displayHeight, videoWidth, videoHeight;
    TestFont font;
};

// Records every call as one line of text, e.g. "line 1,2-3,4 #FF0000".
class RecordingPainter : public Painter {
public:
    void line(int fromX, int fromY, int toX, int toY, PaintColour pen) override
    {
        calls.push_back("line " + pair(fromX, fromY) + "-" + pair(toX, toY) + " " + colour(pen));
    }
    void ellipse(const PaintRect& r, PaintColour outline, PaintColour fill) override
    {
        calls.push_back("ellipse " + rect(r) + " " + colour(outline) + " " + colour(fill));
    }
    PaintSize measureText(const std::string& text, const PainterFont* font) override
    {
        lastFont = font;
        return {int(text.size()) * 6, 11};  // a 6 x 11 pixel cell per character
    }
    void drawText(const std::string& text, const PaintRect& box, const PainterFont* font, PaintColour c) override
    {
        lastFont = font;
        calls.push_back("text " + text + " " + rect(box) + " " + colour(c));
    }

    std::vector<std::string> calls;
    const PainterFont* lastFont = nullptr;

private:
    static std::string pair(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    static std::string rect(const PaintRect& r) { return "(" + pair(r.left, r.top) + "," + pair(r.right, r.bottom) + ")"; }
    static std::string colour(PaintColour c)
    {
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
        return text;
    }
};
