// The end-to-end test's camera program (support/TrainerRun.h) and the
// trainer's reader agree on the block: what one writes under a name, the
// other reads under it, across the ring's wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "services/CameraInterface.h"
#include "support/TrainerRun.h"

TEST(CameraRing, ShotsWrittenByTheTestCameraReachTheTrainersReader)
{
    trainer_run::CameraRing ring(trainer_run::uniqueName("CameraRingTest"));
    ASSERT_TRUE(ring.ok());
    const auto camera = CameraInterface::create(ring.name());
    ASSERT_TRUE(camera);

    EXPECT_FALSE(ring.active());
    camera->setActive(true);
    EXPECT_TRUE(ring.active());

    // 20 shots in batches of 5: the ring wraps past entry 15 on the way
    std::vector<std::pair<int, int>> read;
    for (int batch = 0; batch < 4; ++batch) {
        for (int i = 0; i < 5; ++i) {
            const int n = batch * 5 + i;
            ring.shoot(float(n) + 0.75f, float(1000 + n));
        }
        camera->poll([&](int x, int y) { read.emplace_back(x, y); });
        EXPECT_EQ(ring.readIndex(), ring.writeIndex());
    }
    ASSERT_EQ(read.size(), 20u);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(read[size_t(n)], std::make_pair(n, 1000 + n)) << n;
    EXPECT_EQ(ring.writeIndex(), 20 % 16);

    camera->setActive(false);
    EXPECT_FALSE(ring.active());
    EXPECT_TRUE(ring.waitActive(false, std::chrono::milliseconds(0)));
}
