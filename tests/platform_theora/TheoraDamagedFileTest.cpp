// Files that are not good Ogg Theora: creation fails cleanly, or, where
// the damage lies past the headers, the clip plays what it can and ends.
// Never a hang or a crash.
#include <cstring>
#include <functional>

#include <ogg/ogg.h>

#include "TheoraTestSupport.h"
#include "theora/TheoraFrameStepper.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Rebuilds a file page by page. `edit` may change a page's bytes (the
// checksum is set again afterwards) or return false to leave the page out.
std::string rewritePages(const std::string& bytes, const std::function<bool(std::string& header, std::string& body)>& edit)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, long(bytes.size()));
    std::string out;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        std::string header(reinterpret_cast<char*>(page.header), size_t(page.header_len));
        std::string body(reinterpret_cast<char*>(page.body), size_t(page.body_len));
        if (!edit(header, body))
            continue;
        ogg_page changed;
        changed.header = reinterpret_cast<unsigned char*>(header.data());
        changed.header_len = long(header.size());
        changed.body = reinterpret_cast<unsigned char*>(body.data());
        changed.body_len = long(body.size());
        ogg_page_checksum_set(&changed);
        out += header + body;
    }
    ogg_sync_clear(&sync);
    return out;
}

bool isTheoraIdHeader(const std::string& body)
{
    return body.size() >= 42 && static_cast<unsigned char>(body[0]) == 0x80 && body.compare(1, 6, "theora") == 0;
}

class DamagedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        spec.width = 128;
        spec.height = 80;
        spec.frames = 40;
        spec.keyframeInterval = 8;
        spec.audioChannels = 1;
        info = makeClip("good.ogv", spec);
        good = readFile("good.ogv");
        // Where the headers end (the first page that ends a video frame) and
        // where the video stream's last page starts (its end-of-stream flag).
        size_t offset = 0;
        int videoSerial = -1;
        rewritePages(good, [&](std::string& header, std::string& body) {
            const int serial = int(le64(header, 14) & 0xffffffffu);
            if (isTheoraIdHeader(body))
                videoSerial = serial;
            if (!headerEnd && ogg_int64_t(le64(header, 6)) > 0 && !isTheoraIdHeader(body) &&
                static_cast<unsigned char>(body[0]) < 0x80)
                headerEnd = offset;
            if (serial == videoSerial && (header[5] & 4))
                videoLastPage = offset;
            offset += header.size() + body.size();
            return true;
        });
        ASSERT_GT(headerEnd, 0u);
        ASSERT_GT(videoLastPage, headerEnd);
    }

    static uint64_t le64(const std::string& s, size_t at)
    {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(s[at + size_t(i)]);
        return v;
    }

    struct Played {
        int frames = 0;        // delivered
        int last = -1;         // the last one's number
        int lastPainted = -1;  // the number read from its picture
        std::string damage;    // what the clip named by its end
    };

    // Creates the clip from `bytes`; when that works, plays it to the end
    // and checks the numbers only grow. Returns whether creation worked.
    // One worker with the sound, or several side by side without it.
    bool openAndPlay(const std::string& bytes, Played* played = nullptr, int workers = 1)
    {
        writeFile("damaged.ogv", bytes);
        FlatOutTimer timer;
        TheoraVideoManager manager(workers);
        if (workers == 1)
            manager.setAudioInterfaceFactory(&factory);
        TheoraVideoClip* clip = manager.createVideoClip("damaged.ogv");
        if (!clip)
            return false;
        clip->setAutoRestart(false);
        clip->setTimer(&timer);
        Played result;
        while (TheoraVideoFrame* frame = waitForFrame(manager, clip)) {
            EXPECT_GT(frame->getFrameNumber(), result.last);
            result.last = frame->getFrameNumber();
            result.lastPainted = shownNumber(frame);
            ++result.frames;
            clip->popFrame();
            if (clip->isDone())
                break;
        }
        EXPECT_TRUE(clip->isDone()) << "the clip never ended";
        // Seeking in a damaged file must end too.
        clip->seekToFrame(clip->getNumFrames() / 2);
        waitForFrame(manager, clip);
        result.damage = clip->getDamage();
        manager.destroyVideoClip(clip);
        if (played)
            *played = result;
        return true;
    }

    // Opens `bytes` in the editor's frame stepper and asks for every frame
    // in order, then for two frames behind (the worker's seeks).
    Played step(const std::string& bytes)
    {
        writeFile("stepped.ogv", bytes);
        Played result;
        TheoraFrameStepper stepper;
        std::string error;
        EXPECT_TRUE(stepper.open("stepped.ogv", error)) << error;
        for (int f = 0; f < stepper.getNumFrames(); ++f)
            if (const uint8_t* rgb = stepper.picture(f)) {
                result.last = f;
                result.lastPainted =
                    testvideo::readFrameNumber(rgb, stepper.getWidth(), stepper.getHeight(), stepper.getWidth() * 3);
                ++result.frames;
            }
        stepper.picture(stepper.getNumFrames() / 2);
        stepper.picture(1);
        stepper.waitUntilIdle();
        result.damage = stepper.getDamage();
        return result;
    }

    class NullAudio : public TheoraAudioInterface {
    public:
        using TheoraAudioInterface::TheoraAudioInterface;
        void queueSamples(float*, int) override {}
    };
    class NullFactory : public TheoraAudioInterfaceFactory {
    public:
        TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int channels, int rate) override
        {
            ++created;
            return new NullAudio(owner, channels, rate);
        }
        int created = 0;
    } factory;

    TempFolder folder;
    testvideo::VideoSpec spec;
    testvideo::VideoInfo info;
    std::string good;
    size_t headerEnd = 0;
    size_t videoLastPage = 0;
};

TEST_F(DamagedFile, FilesThatAreNotOggTheoraAreRefused)
{
    TheoraVideoManager manager;
    EXPECT_EQ(manager.createVideoClip("missing.ogv"), nullptr);
    EXPECT_FALSE(openAndPlay(""));
    EXPECT_FALSE(openAndPlay("This is a text file, not a video.\n"));
    EXPECT_FALSE(openAndPlay(std::string(200000, '\0')));
    std::string noise(300000, ' ');
    uint32_t x = 1;
    for (char& c : noise)
        c = char((x = x * 1664525u + 1013904223u) >> 24);
    EXPECT_FALSE(openAndPlay(noise));
    // An Ogg file with only the sound stream.
    int videoSerial = -1;
    const std::string soundOnly = rewritePages(good, [&](std::string& header, std::string& body) {
        const int serial = int(le64(header, 14) & 0xffffffffu);
        if (isTheoraIdHeader(body))
            videoSerial = serial;
        return serial != videoSerial;
    });
    ASSERT_NE(videoSerial, -1);
    EXPECT_FALSE(openAndPlay(soundOnly));
    // The video stream's headers only, no frame.
    EXPECT_FALSE(openAndPlay(good.substr(0, headerEnd)));
}

// Cut short anywhere before the video stream's end-of-stream page, in the
// headers or among the frames: the file is refused. Cut inside the sound's
// last pages only, it plays, its sound ending a little early.
TEST_F(DamagedFile, TruncatedFilesAreRefused)
{
    std::vector<size_t> cuts = {4, 27, 60, headerEnd / 3, headerEnd / 2, headerEnd - 1};
    for (double part : {0.3, 0.6, 0.99})
        cuts.push_back(headerEnd + size_t((videoLastPage - headerEnd) * part));
    cuts.push_back(videoLastPage + 30);
    for (size_t cut : cuts)
        EXPECT_FALSE(openAndPlay(good.substr(0, cut))) << "cut at " << cut << " of " << good.size();
    EXPECT_TRUE(openAndPlay(good));
    ASSERT_GT(good.size(), videoLastPage + 200) << "the fixture's sound should outlast its picture";
    EXPECT_TRUE(openAndPlay(good.substr(0, good.size() - 1)));
}

TEST_F(DamagedFile, DamagedFrameBytesNeverHangOrCrash)
{
    // Bytes flipped inside pages: the checksum fails and the page is lost...
    for (double at : {0.2, 0.5, 0.8}) {
        std::string bytes = good;
        const size_t offset = headerEnd + size_t((videoLastPage - 100 - headerEnd) * at);
        for (size_t i = offset; i < offset + 40 && i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        EXPECT_TRUE(openAndPlay(bytes)) << "flipped at " << offset;
    }
    // ...and with the checksum made good again the decoders get the garbage.
    int page = 0;
    uint32_t x = 7;
    const std::string garbled = rewritePages(good, [&](std::string&, std::string& body) {
        if (++page > 6 && page % 3 == 0)
            for (size_t i = 0; i < body.size(); i += 7)
                body[i] = char((x = x * 1664525u + 1013904223u) >> 24);
        return true;
    });
    EXPECT_TRUE(openAndPlay(garbled));
}

TEST_F(DamagedFile, HeadersAskingForAbsurdSizesOrRatesAreRefused)
{
    auto patchedId = [&](const std::function<void(std::string&)>& patch) {
        return rewritePages(good, [&](std::string&, std::string& body) {
            if (isTheoraIdHeader(body))
                patch(body);
            return true;
        });
    };
    auto put = [](std::string& body, size_t at, int bytes, uint32_t value) {
        for (int i = 0; i < bytes; ++i)
            body[at + size_t(i)] = char(value >> (8 * (bytes - 1 - i)));
    };
    // 65520 x 65520 frame: the decoder would ask for gigabytes.
    EXPECT_FALSE(openAndPlay(patchedId([&](std::string& b) {
        put(b, 10, 2, 4095);
        put(b, 12, 2, 4095);
        put(b, 14, 3, 65520);
        put(b, 17, 3, 65520);
    })));
    // No frame rate.
    EXPECT_FALSE(openAndPlay(patchedId([&](std::string& b) { put(b, 22, 4, 0); })));
    EXPECT_FALSE(openAndPlay(patchedId([&](std::string& b) { put(b, 26, 4, 0); })));
    EXPECT_FALSE(openAndPlay(patchedId([&](std::string& b) { put(b, 26, 4, 0x7fffffff); })));  // a frame a century
    EXPECT_FALSE(openAndPlay(patchedId([&](std::string& b) { put(b, 22, 4, 0x7fffffff); })));
    // The picture region outside the frame.
    EXPECT_FALSE(openAndPlay(patchedId([&](std::string& b) { put(b, 14, 3, 0xffffff); })));
}

// Sets a reserved bit in the header of the `which`-th keyframe packet of
// the video stream (0: the first), checksums made good again, so only the
// decoder itself can tell.
std::string withRefusedKeyframe(const std::string& good, int which)
{
    int videoSerial = -1, keyframe = 0;
    bool done = false;
    const std::string bytes = rewritePages(good, [&](std::string& header, std::string& body) {
        const int serial = int(static_cast<unsigned char>(header[14]) | static_cast<unsigned char>(header[15]) << 8 |
                               static_cast<unsigned char>(header[16]) << 16 |
                               static_cast<unsigned char>(header[17]) << 24);
        if (isTheoraIdHeader(body))
            videoSerial = serial;
        if (serial != videoSerial || done)
            return true;
        // Packets start where the page starts (unless it continues one) and
        // after every lacing value below 255.
        const int segments = static_cast<unsigned char>(header[26]);
        size_t start = 0, at = 0;
        bool packetStarts = !(header[5] & 1);
        for (int i = 0; i < segments; ++i) {
            const int lacing = static_cast<unsigned char>(header[27 + size_t(i)]);
            at += size_t(lacing);
            if (lacing == 255)
                continue;
            const size_t length = at - start;
            if (packetStarts && length >= 4 && !(body[start] & 0x80) && !(body[start] & 0x40) &&
                keyframe++ == which) {
                // Bits from the first, most significant first: data/intra
                // flags and a quality index, then up to two more indices each
                // behind a flag, then the three reserved bits.
                auto bit = [&](size_t n) { return (static_cast<unsigned char>(body[start + n / 8]) >> (7 - n % 8)) & 1; };
                size_t n = 8;
                if (bit(n++)) {
                    n += 6;
                    if (bit(n++))
                        n += 6;
                }
                body[start + n / 8] = char(body[start + n / 8] | (0x80 >> (n % 8)));
                done = true;
            }
            start = at;
            packetStarts = true;
        }
        return true;
    });
    EXPECT_TRUE(done) << "no keyframe " << which;
    return bytes;
}

TEST_F(DamagedFile, AKeyframeTheDecoderRefusesShowsNoPicture)
{
    // The first keyframe: nothing could ever be shown, so the file is refused.
    EXPECT_FALSE(openAndPlay(withRefusedKeyframe(good, 0)));
    // A later one: the frames around it still play, in order, and end.
    Played played;
    EXPECT_TRUE(openAndPlay(withRefusedKeyframe(good, 2), &played));
    EXPECT_GT(played.frames, 20);
}

TEST_F(DamagedFile, SoundOfAbsurdRateOrPositionsPlaysSilentOrBounded)
{
    struct Case {
        const char* what;
        uint32_t rate;       // 0: as made
        int channels;        // 0: as made
        bool shiftPositions; // sound page positions pushed 2^40 samples ahead
        bool soundPlays;
    };
    const Case cases[] = {
        {"rate 0x7fffffff, positions far ahead", 0x7fffffff, 0, true, false},
        {"rate 4000", 4000, 0, false, false},
        {"rate 400000", 400000, 0, false, false},
        {"six channels", 0, 6, false, false},
        {"positions far ahead", 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int audioSerial = -1;
        const std::string bytes = rewritePages(good, [&](std::string& header, std::string& body) {
            const int serial = int(le64(header, 14) & 0xffffffffu);
            if (body.size() >= 16 && body[0] == 1 && body.compare(1, 6, "vorbis") == 0) {
                audioSerial = serial;
                if (c.channels)
                    body[11] = char(c.channels);
                for (int i = 0; c.rate && i < 4; ++i)
                    body[12 + size_t(i)] = char(c.rate >> (8 * i));
            }
            const int64_t granule = int64_t(le64(header, 6));
            if (c.shiftPositions && serial == audioSerial && granule > 0) {
                const uint64_t shifted = uint64_t(granule) + (uint64_t(1) << 40);
                for (int i = 0; i < 8; ++i)
                    header[6 + size_t(i)] = char(shifted >> (8 * i));
            }
            return true;
        });
        factory.created = 0;
        Played played;
        ASSERT_TRUE(openAndPlay(bytes, &played));
        EXPECT_EQ(factory.created, c.soundPlays ? 1 : 0);
        EXPECT_EQ(played.frames, info.frameCount);
    }
}

// Sound whose headers are damaged or missing costs the sound, not the
// picture: every frame plays, silent. Both programs open such a file alike
// (the editor's import without sound, the trainer with it).
TEST_F(DamagedFile, SoundWithoutItsHeadersPlaysThePictureSilent)
{
    struct Case {
        const char* what;
        // Given the sound's page number (its first page is 0) and body:
        // false leaves the page out.
        std::function<bool(int page, std::string& body)> edit;
    };
    const Case cases[] = {
        {"the page of its comment and setup headers left out", [](int page, std::string&) { return page != 1; }},
        {"its setup header garbled",
         [](int page, std::string& body) {
             if (page == 1)
                 for (size_t i = body.size() / 2; i < body.size(); i += 3)
                     body[i] = char(body[i] ^ 0x5a);
             return true;
         }},
        {"nothing after its first page", [](int page, std::string&) { return page == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int audioSerial = -1;
        const std::string bytes = rewritePages(good, [&](std::string& header, std::string& body) {
            const int serial = int(le64(header, 14) & 0xffffffffu);
            if (body.size() >= 7 && body[0] == 1 && body.compare(1, 6, "vorbis") == 0)
                audioSerial = serial;
            if (serial != audioSerial)
                return true;
            const int page = int(le64(header, 18) & 0xffffffffu);
            return c.edit(page, body);
        });
        ASSERT_NE(bytes, good);
        factory.created = 0;
        Played played;
        EXPECT_TRUE(openAndPlay(bytes, &played));
        EXPECT_EQ(factory.created, 0);
        EXPECT_EQ(played.frames, info.frameCount);
    }
}

// Damage past the headers, played by a clip with its sound, by two workers
// side by side without it, and stepped through as the editor does: each
// names the first trouble it met in words a log can carry, and goes on, so
// the last frame still shows its own picture. Trouble only in the sound is
// for the sound's decoder alone. Whole files, with zero-length packets that
// repeat a picture, name nothing however they are played or sought.
TEST_F(DamagedFile, TroubleInsideIsNamedAndTheRestStillPlays)
{
    const auto withJunk = [&](bool inserted) {
        std::string junk(64, '\0');
        uint32_t x = 99;
        for (char& c : junk)
            c = char((x = x * 1664525u + 1013904223u) >> 24);
        std::string bytes = good;
        if (inserted)
            bytes.insert(good.size() / 3, junk);
        else
            bytes.replace(good.size() / 3, junk.size(), junk);
        return bytes;
    };
    // The fourth data page of the pictures left out, the pages' own numbers
    // kept: the stream has a gap where it was.
    int videoSerial = -1, dataPages = 0;
    const std::string withoutPage = rewritePages(good, [&](std::string& header, std::string& body) {
        const int serial = int(le64(header, 14) & 0xffffffffu);
        if (isTheoraIdHeader(body))
            videoSerial = serial;
        const bool data = serial == videoSerial && int64_t(le64(header, 6)) > 0 && !(body[0] & 0x80);
        return !(data && dataPages++ == 3);
    });
    // Every fifth byte of the sound's data garbled, checksums made good:
    // only the sound's decoder can tell.
    const std::string garbledSound = rewritePages(good, [&](std::string& header, std::string& body) {
        const int serial = int(le64(header, 14) & 0xffffffffu);
        if (serial != videoSerial && int64_t(le64(header, 6)) > 0)
            for (size_t i = 0; i < body.size(); i += 5)
                body[i] = char(~body[i]);
        return true;
    });
    testvideo::VideoSpec repeating = spec;
    repeating.audioChannels = 2;
    repeating.repeats = {{5, 2}, {20, 3}};
    const testvideo::VideoInfo repeatingInfo = makeClip("repeating.ogv", repeating);

    struct Case {
        const char* what;
        std::string bytes;
        const testvideo::VideoInfo& made;
        const char* named;           // what the start of the text is; "" nothing
        const char* namedSilent;     // the same, decoded without the sound
    };
    const Case cases[] = {
        {"junk over bytes a third in", withJunk(false), info, "damaged data at byte ", "damaged data at byte "},
        {"junk put in a third in", withJunk(true), info, "damaged data at byte ", "damaged data at byte "},
        {"a page of pictures left out", withoutPage, info, "pictures lost after frame ", "pictures lost after frame "},
        {"a keyframe the decoder refuses", withRefusedKeyframe(good, 2), info, "frame 16 cannot be decoded",
         "frame 16 cannot be decoded"},
        {"its sound garbled", garbledSound, info, "sound that cannot be decoded", ""},
        {"whole", good, info, "", ""},
        {"whole, with repeats", readFile("repeating.ogv"), repeatingInfo, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.what == std::string("whole") || c.bytes != good);
        const int last = c.made.frameCount - 1;
        const auto expectNamed = [](const std::string& damage, const std::string& named) {
            if (named.empty())
                EXPECT_EQ(damage, "");
            else
                EXPECT_EQ(damage.substr(0, named.size()), named) << damage;
        };
        for (const int workers : {1, 2}) {
            SCOPED_TRACE(workers == 1 ? "played with its sound" : "played by two workers");
            Played played;
            ASSERT_TRUE(openAndPlay(c.bytes, &played, workers));
            expectNamed(played.damage, workers == 1 ? c.named : c.namedSilent);
            EXPECT_EQ(played.last, last);
            EXPECT_EQ(played.lastPainted, c.made.paintedNumber[size_t(last)]);
        }
        SCOPED_TRACE("stepped");
        const Played stepped = step(c.bytes);
        expectNamed(stepped.damage, c.namedSilent);
        EXPECT_EQ(stepped.last, last);
        EXPECT_EQ(stepped.lastPainted, c.made.paintedNumber[size_t(last)]);
    }
}

}  // namespace
