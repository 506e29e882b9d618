// Fixtures of the trainer's playback model tests: a fresh working folder
// whose log can be read back, scene and zone files written into it, a fake
// video player that loads the zones beside each video as the real one does,
// and a fake run that records markers and transitions.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Log.h"
#include "ZoneFormat.h"
#include "model/RandomInt.h"
#include "model/SceneManager.h"
#include "model/VideoPlayer.h"
#include "model/ZoneManager.h"
#include "services/ProgramState.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "trainer_model/FakeRun.h"
#include "video/Video.h"

// Plays nothing: each loaded name becomes a Video whose clip shows the frame
// the test sets. Records its calls, e.g. "reset", "scene S", "load A.ogv", "play A.ogv@0".
class FakeVideoPlayer : public VideoPlayer {
public:
    int loadVideo(const std::string& fileName, int endFrame) override
    {
        calls.push_back("load " + fileName);
        if (const auto known = keys.find(fileName); known != keys.end())
            return known->second;
        if (unloadable.count(fileName))
            return -1;
        const int key = int(keys.size()) + 100;
        keys[fileName] = key;
        clips[key] = Video::create(std::make_shared<VideoClip>(), fileName);
        endFrames[key] = endFrame;
        if (auto manager = ZoneManager::load(zoneBasePath("Scenes/" + sceneName + "/" + fileName)))
            zones[key] = manager;
        return key;
    }
    std::shared_ptr<Video> findClip(int key) const override
    {
        const auto found = clips.find(key);
        return found == clips.end() ? nullptr : found->second;
    }
    std::string getVideoName(const Video& video) const override { return video.name; }
    void playClip(int startFrame, const std::shared_ptr<Video>& video) override
    {
        calls.push_back("play " + video->name + "@" + std::to_string(startFrame));
        current = video;
        current->clip->lastFrame = startFrame;
    }
    int getCurrentFrame() const override { return current ? current->lastShownFrame() : 0; }
    bool hitTest(int x, int y, int frame, int key, std::string& name) const override
    {
        const auto found = zones.find(key);
        return found != zones.end() && found->second->hitTest(x, y, frame, name);
    }
    bool zonesUnreadable(int key) const override
    {
        const auto found = clips.find(key);
        return found != clips.end() && unreadableZones.count(found->second->name) > 0;
    }
    void reset() override
    {
        calls.push_back("reset");
        keys.clear();
        clips.clear();
        zones.clear();
        current = nullptr;
    }
    // Kept apart from `calls`: the videos named, in key order, per call.
    void prepareClips(const std::vector<int>& keys) override
    {
        std::string names;
        for (int key : keys)
            names += (names.empty() ? "" : " ") + (clips.count(key) ? clips.at(key)->name : "?");
        prepared.push_back(names);
    }
    void setSceneName(const std::string& name) override
    {
        calls.push_back("scene " + name);
        sceneName = name;
    }
    // The run on screen's side is not the model's concern: these only
    // record that they were called.
    void update(float) override {}
    void render() override {}
    void stop() override { calls.push_back("stop"); }
    void setCurrentPaused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    float getCurrentFrameRate() const override { return 0; }
    bool startReplay() override
    {
        calls.push_back("replay");
        return true;
    }
    void resumeReplay() override {}
    void pauseReplay() override {}
    void seekReplay(int) override {}
    int getReplayPosition() const override { return 0; }
    PixelPoint toVideoPixels(float x, float y) const override { return {int(x), int(y)}; }
    PixelPoint toWindowPixels(int x, int y) const override { return {x, y}; }

    // The clip on screen shows `frame`.
    void showFrame(int frame) const { current->clip->lastFrame = frame; }

    std::set<std::string> unloadable;  // names whose load fails
    std::set<std::string> unreadableZones;  // names whose zone file is there but refused
    std::vector<std::string> calls;
    std::vector<std::string> prepared;
    std::map<std::string, int> keys;
    std::map<int, std::shared_ptr<Video>> clips;
    std::map<int, int> endFrames;
    std::map<int, std::shared_ptr<ZoneManager>> zones;
    std::shared_ptr<Video> current;
    std::string sceneName;
};

// Builds ".bin" zone files: one chunk per zone, one record per frame.
class ZoneFile {
public:
    ZoneFile& zone(const std::string& name, const std::vector<std::vector<ZonePoint>>& frames, bool active = true)
    {
        const size_t sizeField = beginZoneChunk(bytes, name, uint32_t(frames.size()));
        for (const auto& points : frames) {
            appendFrameRecordHeader(bytes, points.size(), active);
            for (const ZonePoint& p : points) {
                appendU32(bytes, uint32_t(p.x));
                appendU32(bytes, uint32_t(p.y));
            }
        }
        finishZoneChunk(bytes, sizeField);
        return *this;
    }
    // The same square (left, top) to (right, bottom) in `count` frames.
    ZoneFile& square(const std::string& name, int left, int top, int right, int bottom, int count)
    {
        return zone(name, std::vector<std::vector<ZonePoint>>(
                              size_t(count), {{left, top}, {right, top}, {right, bottom}, {left, bottom}}));
    }
    std::string bytes;
};

// A test in its own working folder with a fake player and run installed.
class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest()
    {
        Log::resetForTesting();
        setVideoManager(player);
        setGameMain(run);
        pauseOnLastFrame = false;
    }
    ~PlaybackTest() override
    {
        setSceneManager(nullptr);
        setGameMain(nullptr);
        setVideoManager(nullptr);
        setRandomSource(nullptr);
        pauseOnLastFrame = false;
        Log::releaseInstance();
        Log::resetForTesting();
    }

    // The messages logged since the last call.
    std::string takeLog()
    {
        return takeLogText();  // the folder is the working folder
    }

    // Writes "Scenes/<scene>/Scene.xml" holding `body` inside <Scene>.
    void writeScene(const std::string& scene, const std::string& body) const
    {
        folder.write("Scenes/" + scene + "/Scene.xml", "<Scene>\n" + body + "</Scene>\n");
    }
    // Writes the zones of a video of the scene.
    void writeZones(const std::string& scene, const std::string& video, const ZoneFile& zones) const
    {
        folder.write(zoneBinaryPath(zoneBasePath("Scenes/" + scene + "/" + video)), zones.bytes);
    }
    // A scene manager made program-wide, as the start-up makes it.
    std::shared_ptr<SceneManager> makeScene()
    {
        auto scene = SceneManager::create();
        setSceneManager(scene);
        return scene;
    }

    TempFolder folder;
    std::shared_ptr<FakeVideoPlayer> player = std::make_shared<FakeVideoPlayer>();
    std::shared_ptr<FakeRun> run = std::make_shared<FakeRun>();
};

// "<Branch>" text with an ID, a video and actions.
struct ActionText {
    const char* type;
    const char* parameter;
    const char* target;
    bool immediate;
};

inline std::string branchText(const std::string& id, const std::string& video, const std::vector<ActionText>& actions)
{
    std::string text = "\t<Branch>\n\t\t<ID>" + id + "</ID>\n\t\t<Filename>" + video + "</Filename>\n";
    for (const ActionText& a : actions) {
        text += std::string("\t\t<Action>\n\t\t\t<Type>") + a.type + "</Type>\n";
        if (*a.parameter)
            text += std::string("\t\t\t<Parameter>") + a.parameter + "</Parameter>\n";
        if (a.immediate)
            text += "\t\t\t<Immediate>true</Immediate>\n";
        text += std::string("\t\t\t<BranchID>") + a.target + "</BranchID>\n\t\t</Action>\n";
    }
    return text + "\t</Branch>\n";
}
