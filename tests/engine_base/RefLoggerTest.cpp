// Reference counts and the engine logger.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Base.h"
#include "EngineTestSupport.h"
#include "support/FatalUnwinding.h"
#include "core/Ref.h"

using namespace gameplay;
using enginetest::engineMessage;

namespace {

// A Ref whose destructor bumps a caller-owned counter, so a test can see exactly when the last
// release deletes it.
class Counted : public Ref {
public:
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    // The defaulted copy operations go through Ref's own copy constructor and assignment, which
    // the next test checks do not carry the reference count across.
    Counted(const Counted&) = default;
    Counted& operator=(const Counted&) = default;
    ~Counted() override { ++*destroyed_; }

private:
    // Not owned: the int it points to must outlive every Counted made with it.
    int* destroyed_;
};

}  // namespace

// The count starts at 1 on construction; two addRef calls raise it to 3 and two releases bring it
// back to 1 with nothing destroyed; only the third release, which takes the count to zero, runs
// the destructor, so object must not be touched afterwards.
TEST(Ref, LastReleaseDestroysTheObject)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(object->getRefCount(), 1u);
    object->addRef();
    object->addRef();
    EXPECT_EQ(object->getRefCount(), 3u);
    object->release();
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getRefCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Ref, CopiesAndAssignmentsKeepTheirOwnCounts)
{
    int destroyed = 0;
    auto* source = new Counted(&destroyed);
    source->addRef();
    source->addRef();

    // The source stands at 3 here, yet the copy must start at 1 like any new object.
    auto* copy = new Counted(*source);
    EXPECT_EQ(copy->getRefCount(), 1u);  // whatever the source's count

    // Assigning onto an object with its own count must leave both counts alone: other stays at 1
    // and source keeps its 3.
    auto* other = new Counted(&destroyed);
    *other = *source;
    EXPECT_EQ(other->getRefCount(), 1u);
    EXPECT_EQ(source->getRefCount(), 3u);

    // Copy and other are each at 1, so one release apiece destroys both, making destroyed 2.
    copy->release();
    other->release();
    EXPECT_EQ(destroyed, 2);
    // Three releases take source from 3 to 0, the third deleting it.
    for (int i = 0; i < 3; ++i)
        source->release();
    EXPECT_EQ(destroyed, 3);
}

TEST(Logger, LongMessageIsPrintedWhole)
{
    // Longer than the first buffer, with arguments on both sides of the
    // long one: the second formatting pass must see the same arguments.
    const std::string longText(5000, 'x');
    testing::internal::CaptureStderr();
    // Mixes an int, the long string, a short string and a float so any argument misread on the
    // second pass would show; an info message is expected to get no newline added.
    Logger::log(Logger::LEVEL_INFO, "%d[%s]%s|%.1f", 7, longText.c_str(), "tail", 2.5);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "7[" + longText + "]tail|2.5");
}

TEST(Logger, ExactlyFillingTheFirstBufferIsNotCut)
{
    // The lengths straddle 1024, so one of them lands exactly on the first buffer's limit; each
    // must come out whole and with no newline added.
    for (size_t length : {1022u, 1023u, 1024u, 1025u}) {
        const std::string text(length, 'y');
        testing::internal::CaptureStderr();
        Logger::log(Logger::LEVEL_WARN, "%s", text.c_str());
        // Streaming the length names which size failed.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), text) << length;
    }
}

TEST(Logger, PrintReturnsTheCharacterCount)
{
    testing::internal::CaptureStderr();
    // "abc=12" is six characters, which print must return as well as write.
    const int written = print("%s=%d", "abc", 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "abc=12");
    EXPECT_EQ(written, 6);
}

namespace gameplay {
// Stands for an engine function that warns and carries on.
static bool warnAndContinue(int value)
{
    // Warnings go to stderr as the qualified function name, " -- ", the message and a newline,
    // then the function carries on.
    ENGINE_WARN("Value %d is out of range.", value);
    return false;
}

static void failFatally(const char* what) { ENGINE_FATAL("Cannot load '%s'.", what); }
// The trailing "\n" in the format must not reach the hook's reason.
static void failWithoutDevice() { ENGINE_FATAL("Unable to open OpenAL device.\n"); }
// The code is formatted into the reason as a plain number.
static void failWithCode(int code) { ENGINE_FATAL("Unable to create OpenAL context. Error: %d\n", code); }
}  // namespace gameplay

namespace {

// What a hook hears of a fatal error in `fail`, thrown out of it.
unwinding::FatalThrown heardFrom(const std::function<void()>& fail)
{
    // Alive for the whole call, so a fatal error in fail reaches the catch below as a FatalThrown
    // and the test process survives.
    const unwinding::ThrowOnFatal throwing;
    // If fail returns without a fatal error, the reason reads "(no fatal error)" and the
    // comparison fails visibly.
    unwinding::FatalThrown heard{"(no fatal error)", {}};
    // The engine's printed lines are captured and dropped; GetCapturedStderr must still be called
    // to end the capture.
    testing::internal::CaptureStderr();
    try {
        fail();
    } catch (const unwinding::FatalThrown& fatal) {
        heard = fatal;
    }
    testing::internal::GetCapturedStderr();
    return heard;
}

// Capture-free lambdas convert to this function pointer, which is wrapped into the std::function
// heardFrom takes.
std::string reasonOf(void (*fail)()) { return heardFrom(fail).reason; }

}  // namespace

// The hook hears why: the fatal error's own message, once, without the
// line ends, and nothing of a warning or an earlier fatal error.
TEST(Logger, FatalHookIsGivenTheReasonOfEachFatalError)
{
    // The same failure comes first and last so a reason left over from an earlier fatal error
    // would show; the second case warns before failing to prove a warning never becomes the
    // reason.
    const struct {
        void (*fail)();
        const char* reason;
    } cases[] = {
        {[] { gameplay::failWithoutDevice(); },
         "gameplay::failWithoutDevice -- Unable to open OpenAL device."},
        {[] {
             gameplay::warnAndContinue(3);
             gameplay::failFatally("b.png");
         },
         "gameplay::failFatally -- Cannot load 'b.png'."},
        {[] { gameplay::failWithCode(40963); },
         "gameplay::failWithCode -- Unable to create OpenAL context. Error: 40963"},
        {[] { gameplay::failWithoutDevice(); },
         "gameplay::failWithoutDevice -- Unable to open OpenAL device."},
    };
    // Each case goes through its own heardFrom, so each fatal error is thrown and caught
    // separately.
    for (const auto& c : cases)
        EXPECT_EQ(reasonOf(c.fail), c.reason);
}

namespace {
// The brackets let the death tests find the reason's exact bounds in stderr.
void printReason(const char* reason) { std::fprintf(stderr, "[%s]", reason); }
}  // namespace

// Three parts: the qualified name, " -- " and the message, ended by a newline, and the function
// then returns normally.
TEST(Logger, WarningIsThreePartsAndReturns)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gameplay::warnAndContinue(12));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gameplay::warnAndContinue -- Value 12 is out of range.\n");
}

TEST(LoggerDeathTest, ErrorEndsTheProcessWithMinusOne)
{
    // Exiting with -1 is seen as 255, the low eight bits; the anchors require the engine message
    // and nothing else on stderr.
    EXPECT_EXIT(gameplay::failFatally("a.png"), ::testing::ExitedWithCode(255),
                "^" + engineMessage("gameplay::failFatally", "Cannot load 'a.png'.") + "$");
}

// A hook that returns keeps the fatal end.
TEST(LoggerDeathTest, ErrorEndsTheProcessAfterTheHook)
{
    // The hook is set inside the death statement, so it exists only in the child process; unheld,
    // the engine's lines come first and the hook's bracketed reason is the last thing printed.
    EXPECT_EXIT(
        {
            gameplay::setFatalHook(printReason);
            gameplay::failWithoutDevice();
        },
        ::testing::ExitedWithCode(255), "\\[gameplay::failWithoutDevice -- Unable to open OpenAL device\\.\\]$");
}

namespace {
// Ends the process itself with code 1, so the engine's own fatal end never runs.
[[noreturn]] void sayAndEnd(const char* reason)
{
    std::fprintf(stderr, "ended: %s\n", reason);
    std::exit(1);
}
}  // namespace

// Held, the fatal text waits for the hook: a hook that ends the process is
// the only one to say it; after a hook that returns the engine's lines are
// printed, so nothing is lost. A warning is never held.
TEST(LoggerDeathTest, HeldFatalTextIsTheHooksToSay)
{
    // The warning prints at once despite the hold; the held fatal lines are never printed because
    // the hook exits first, so stderr holds only its "ended:" line after the warning.
    EXPECT_EXIT(
        {
            gameplay::holdFatalText(true);
            gameplay::setFatalHook(sayAndEnd);
            gameplay::warnAndContinue(5);
            gameplay::failFatally("c.png");
        },
        ::testing::ExitedWithCode(1),
        "^" + engineMessage("gameplay::warnAndContinue", "Value 5 is out of range.") +
            enginetest::literal("ended: gameplay::failFatally -- Cannot load 'c.png'.\n") + "$");
    // This hook returns, so its bracketed line comes first, then the held engine message, then the
    // engine's exit with 255.
    EXPECT_EXIT(
        {
            gameplay::holdFatalText(true);
            gameplay::setFatalHook(printReason);
            gameplay::failFatally("d.png");
        },
        ::testing::ExitedWithCode(255),
        "^" + enginetest::literal("[gameplay::failFatally -- Cannot load 'd.png'.]") +
            engineMessage("gameplay::failFatally", "Cannot load 'd.png'.") + "$");
}

// A context says what the step that failed was doing: the hook hears the
// lines of those alive on the failing thread, the innermost first, and none
// of a step that has ended or of another thread's.
TEST(Logger, FatalContextGoesWithTheReasonWhileItsStepRuns)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char* what;
        std::function<void()> fail;
        Lines context;
    } cases[] = {
        {"none", [] { gameplay::failFatally("a.png"); }, {}},
        {"nested",
         [] {
             // Two live contexts are expected innermost first: inner, then outer.
             const gameplay::FatalContext outer("Unable to load the form");
             const gameplay::FatalContext inner("Unable to load its image");
             gameplay::failFatally("b.png");
         },
         {"Unable to load its image", "Unable to load the form"}},
        {"a step that ended before",
         [] {
             const gameplay::FatalContext outer("Unable to load the form");
             { const gameplay::FatalContext done("Unable to load its theme"); }
             gameplay::failFatally("c.png");
         },
         {"Unable to load the form"}},
        {"another thread's",
         [] {
             // A handshake keeps the other thread's context alive while this thread fails, so its
             // absence proves contexts are per thread.
             std::mutex mutex;
             std::condition_variable changed;
             bool held = false, done = false;
             std::thread other([&] {
                 const gameplay::FatalContext elsewhere("Unable to load elsewhere");
                 std::unique_lock<std::mutex> lock(mutex);
                 // Set only after the context exists, under the lock the main thread waits on.
                 held = true;
                 changed.notify_all();
                 // The other thread blocks here, its context still alive, until done is set.
                 changed.wait(lock, [&] { return done; });
             });
             {
                 std::unique_lock<std::mutex> lock(mutex);
                 changed.wait(lock, [&] { return held; });
             }
             // Lets the other thread end and joins it; a std::thread still joinable when destroyed
             // calls std::terminate.
             const auto finish = [&] {
                 {
                     std::lock_guard<std::mutex> lock(mutex);
                     done = true;
                 }
                 changed.notify_all();
                 other.join();
             };
             try {
                 // The FatalThrown leaves through the catch below, which releases and joins the
                 // other thread before rethrowing to heardFrom.
                 gameplay::failFatally("d.png");
             } catch (...) {
                 finish();
                 throw;
             }
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const unwinding::FatalThrown heard = heardFrom(c.fail);
        EXPECT_EQ(heard.context, c.context);
        // rfind at position 0 is a prefix test: the reason must still name failFatally.
        EXPECT_EQ(heard.reason.rfind("gameplay::failFatally -- Cannot load '", 0), 0u) << heard.reason;
    }
    // After all cases, including those unwound by an exception, no context may remain registered
    // on this thread.
    EXPECT_EQ(gameplay::fatalContext(), Lines{}) << "a context outlived its step";
}

namespace {
void sayReleased() { std::fprintf(stderr, "released\n"); }
// Ends through the engine's own path with code 1, so the fatal release must run there too.
[[noreturn]] void endWithOne(const char*) { gameplay::endAfterFatal(1); }
}  // namespace

// What must be closed before a fatal end is closed once, whoever ends the
// process: the engine with -1, or a hook with its own code.
TEST(LoggerDeathTest, TheReleaseRunsBeforeEveryFatalEnd)
{
    // With the engine ending the process, "released" follows the engine message and the exit code
    // is 255.
    EXPECT_EXIT(
        {
            gameplay::setFatalRelease(sayReleased);
            gameplay::failFatally("e.png");
        },
        ::testing::ExitedWithCode(255),
        "^" + engineMessage("gameplay::failFatally", "Cannot load 'e.png'.") + "released\n$");
    // Held text and a hook that ends with 1: only "released" reaches stderr, showing the release
    // ran once and the held text was never printed.
    EXPECT_EXIT(
        {
            gameplay::holdFatalText(true);
            gameplay::setFatalRelease(sayReleased);
            gameplay::setFatalHook(endWithOne);
            gameplay::failFatally("f.png");
        },
        ::testing::ExitedWithCode(1), "^released\n$");
}

// Each case strips the return type, "static", the parameter list and any lambda suffix, but keeps
// template arguments of the class and "operator()"; a bare "main" stays as it is.
TEST(Logger, QualifiedFunctionNames)
{
    const struct {
        const char* signature;
        const char* name;
    } cases[] = {
        {"int gameplay::Properties::getInt(const char*) const", "gameplay::Properties::getInt"},
        {"static gameplay::Properties* gameplay::Properties::create(const char*)", "gameplay::Properties::create"},
        {"gameplay::Properties* gameplay::getPropertiesFromNamespacePath(gameplay::Properties*, "
         "const std::vector<std::__cxx11::basic_string<char> >&)",
         "gameplay::getPropertiesFromNamespacePath"},
        {"gameplay::Ray::Ray(const gameplay::Vector3&, const gameplay::Vector3&)", "gameplay::Ray::Ray"},
        {"std::map<int, std::pair<int, int> > gameplay::Cache<int, float>::find(int)",
         "gameplay::Cache<int, float>::find"},
        {"bool gameplay::Less::operator()(int, int) const", "gameplay::Less::operator()"},
        {"void gameplay::Form::update(float)::<lambda(gameplay::Control*)>", "gameplay::Form::update"},
        {"main", "main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qualifiedFunctionName(c.signature), c.name) << c.signature;
}
