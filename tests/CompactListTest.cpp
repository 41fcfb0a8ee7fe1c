#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/CompactSet.h"
#include "runs/FileList.h"

namespace tarvok {
namespace {

// Records what a view of the list would see.
class ViewModel : public FileList::Listener {
public:
    explicit ViewModel(const FileList& list) : list_(list) {}
    void itemAdded(std::size_t index) override {
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), list_.text(index));
    }
    void itemRemoved(std::size_t index) override {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    }
    std::vector<std::string> rows;

private:
    const FileList& list_;
};

// Random additions and removals (near the front as a run makes them, anywhere as the window's
// selection does, and whole clears; compaction has a test of its own below): the list
// and a view that follows it agree with a plain vector throughout, tree bases included.
TEST(CompactFileList, FollowsAPlainVectorThroughAddsAndRemovals) {
    FileList list;
    ViewModel view(list);
    list.setListener(&view);
    std::vector<std::string> model;
    std::vector<std::size_t> bases;
    std::mt19937 random(16);
    for (int step = 0; step < 60000; ++step) {
        const auto op = random() % 100;
        if (op < 55 || model.empty()) {
            const std::string path =
                "/data/folder " + std::to_string(step) + std::string(random() % 300, 'x');
            // Some items found in a walked folder, most added on their own.
            const std::size_t base = random() % 4 == 0 ? 1 + random() % path.size() : 0;
            list.add(path, base);
            model.push_back(path);
            bases.push_back(base);
        } else if (op < 85) {
            const std::size_t at = std::min<std::size_t>(random() % 3, model.size() - 1);
            list.removeAt(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            bases.erase(bases.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op < 99) {
            const std::size_t at = random() % model.size();
            list.removeSelected({at, at});
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            bases.erase(bases.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            list.clear();
            model.clear();
            bases.clear();
        }
        ASSERT_EQ(list.count(), model.size()) << "step " << step;
        if (!model.empty()) {
            const std::size_t probe = random() % model.size();
            ASSERT_EQ(list.view(probe), model[probe]) << "step " << step;
            ASSERT_EQ(list.treeBase(probe), bases[probe]) << "step " << step;
        }
    }
    EXPECT_EQ(list.items(), model);
    EXPECT_EQ(view.rows, model);
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(list.treeBase(i), bases[i]) << i;
    }
}

// Once the removed paths outweigh the live ones their bytes go: the paths left, and the tree
// bases stored behind them, come through the move.
TEST(CompactFileList, CompactionKeepsPathsAndTreeBases) {
    FileList list;
    constexpr std::size_t kItems = 20000;
    const auto path = [](std::size_t i) {
        return "/data/tree/A/" + std::to_string(i) + std::string(100, 'x');
    };
    for (std::size_t i = 0; i < kItems; ++i) {
        list.add(path(i), i % 2 == 0 ? 11 : 0);
    }
    constexpr std::size_t kRemoved = kItems * 3 / 4;
    for (std::size_t i = 0; i < kRemoved; ++i) {
        list.removeAt(0);
    }
    list.add("/data/last", 6);  // compacts first
    ASSERT_EQ(list.count(), kItems - kRemoved + 1);
    for (std::size_t i = 0; i + 1 < list.count(); ++i) {
        ASSERT_EQ(list.view(i), path(kRemoved + i)) << i;
        ASSERT_EQ(list.treeBase(i), (kRemoved + i) % 2 == 0 ? 11U : 0U) << i;
    }
    EXPECT_EQ(list.treeBase(list.count() - 1), 6U);
}

// Reading past the end is a caller's bug: the program stops there (no exception travels up).
TEST(CompactFileListDeathTest, AnIndexPastTheEndAborts) {
    FileList list;
    list.add("/tmp/one");
    EXPECT_DEATH(static_cast<void>(list.text(1)), "");
}

TEST(CompactSet, AgreesWithStdSetAcrossMerges) {
    CompactSet set;
    std::set<std::uint64_t> model;
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t value = random() % 30000;  // many repeats
        ASSERT_EQ(set.insert(value), model.insert(value).second) << value;
        const std::uint64_t probe = random() % 30000;
        ASSERT_EQ(set.contains(probe), model.contains(probe)) << probe;
    }
    EXPECT_EQ(set.size(), model.size());
    set.clear();
    EXPECT_FALSE(set.contains(*model.begin()));
}

TEST(CompactSet, FileIdsAreToldApartByDeviceAndInode) {
    FileIdSet ids;
    ids.insert({1, 42});
    ids.insert({2, 43});
    EXPECT_TRUE(ids.contains({1, 42}));
    EXPECT_TRUE(ids.contains({2, 43}));
    EXPECT_FALSE(ids.contains({2, 42}));
    EXPECT_FALSE(ids.contains({1, 43}));
    ids.clear();
    EXPECT_FALSE(ids.contains({1, 42}));
}

}  // namespace
}  // namespace tarvok
