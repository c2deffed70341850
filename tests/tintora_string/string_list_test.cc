// The counted string list: concatenation, growth, duplicate removal and release.
#include <climits>
#include <string>
#include <vector>

#include "tintora_string/test_support.hh"

namespace tintora::test {
namespace {

class StringList : public StringTest {
 protected:
  // A list of copies of texts (nullptr entries stay NULL) from the counting allocator.
  char **make(const std::vector<const char *> &texts) {
    std::vector<char *> source;
    for (const char *text : texts) source.push_back(const_cast<char *>(text));
    int count = 0;
    char **list = tintoraStringListCat(source.data(), static_cast<int>(source.size()), nullptr, 0,
                                       &count, counting_alloc());
    EXPECT_EQ(count, static_cast<int>(texts.size()));
    return list;
  }
  void release(char **list, int count) {
    tintoraStringListRelease(&list, count, counting_dealloc());
    EXPECT_EQ(CountingAllocator::live_blocks(), 0u);
  }
};

// ---- tintoraStringListCat -----------------------------------------------------------------

TEST_F(StringList, CatOfTwoEmptyListsIsNull) {
  int count = 9;
  EXPECT_EQ(tintoraStringListCat(nullptr, 0, nullptr, 0, &count, counting_alloc()), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CountingAllocator::calls(), 0);
}

TEST_F(StringList, CatCopiesBothListsInOrder) {
  char *first[] = {const_cast<char *>("a"), nullptr};
  char *second[] = {const_cast<char *>("a")};  // duplicates are copied like anything else
  int count = 0;
  char **list = tintoraStringListCat(first, 2, second, 1, &count, counting_alloc());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(entries(list, count), (std::vector<std::string>{"a", "<NULL>", "a"}));
  EXPECT_EQ(list[3], nullptr);
  EXPECT_NE(list[0], first[0]);  // copies, not the caller's strings
  EXPECT_TRUE(CountingAllocator::owns(list[0]));
  EXPECT_TRUE(CountingAllocator::owns(list[2]));
  release(list, count);
}

TEST_F(StringList, CatRefusesCountsThatCannotBeCounted) {
  char *one[] = {const_cast<char *>("x"), const_cast<char *>("y"), const_cast<char *>("z")};
  // A total of INT_MAX entries too: with its terminator the array has more slots than an int
  // counts.
  const struct {
    int n, n_append;
  } cases[] = {{-1, 0},      {0, -1},          {-1, 3},         {3, -2},
               {INT_MAX, 1}, {INT_MAX - 1, 1}, {1, INT_MAX - 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " + " + std::to_string(c.n_append));
    tintora::test::QuorRecorder::reports().clear();
    CountingAllocator::fail_at(1);  // an array asked for anyway is not really made
    int count = 9;
    EXPECT_EQ(tintoraStringListCat(one, c.n, one, c.n_append, &count, counting_alloc()), nullptr);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(reports(), nothing_to_allocate());
    EXPECT_EQ(CountingAllocator::calls(), 0);
  }
}

TEST_F(StringList, CatReportsAFailedArrayAndLeavesTheCount) {
  char *one[] = {const_cast<char *>("x")};
  CountingAllocator::fail_at(1);
  int count = 9;
  EXPECT_EQ(tintoraStringListCat(one, 1, nullptr, 0, &count, counting_alloc()), nullptr);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(reports(), out_of_memory());
}

TEST_F(StringList, CatCountsTheSlotOfAFailedCopy) {
  char *source[] = {const_cast<char *>("a"), const_cast<char *>("b"), const_cast<char *>("c")};
  CountingAllocator::fail_at(3);  // 1: array, 2: "a", 3: "b"
  int count = 0;
  char **list = tintoraStringListCat(source, 2, source + 2, 1, &count, counting_alloc());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(entries(list, count), (std::vector<std::string>{"a", "<NULL>", "c"}));
  EXPECT_EQ(reports(), out_of_memory());
  release(list, count);
}

TEST_F(StringList, CatTreatsAMissingArrayAsNullEntries) {
  char *one[] = {const_cast<char *>("x")};
  int count = 0;
  char **list = tintoraStringListCat(nullptr, 2, one, 1, &count, counting_alloc());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(entries(list, count), (std::vector<std::string>{"<NULL>", "<NULL>", "x"}));
  release(list, count);
}

// ---- tintoraStringListRelease -------------------------------------------------------------

TEST_F(StringList, ReleaseGivesBackEveryEntryAndClearsTheVariable) {
  char **list = make({"a", nullptr, "c"});
  tintoraStringListRelease(&list, 3, counting_dealloc());
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(CountingAllocator::live_blocks(), 0u);

  tintoraStringListRelease(nullptr, 3, counting_dealloc());  // no variable: nothing to do
  tintoraStringListRelease(&list, 0, counting_dealloc());    // NULL array stays NULL
  EXPECT_EQ(list, nullptr);
}

// Only the n entries it is told of, and the array, are given back: a caller's array may hold
// anything behind them.
TEST_F(StringList, ReleaseGivesBackOnlyTheEntriesItIsTold) {
  auto **list = static_cast<char **>(CountingAllocator::alloc(2 * sizeof(char *)));
  ASSERT_NE(list, nullptr);
  list[0] = static_cast<char *>(CountingAllocator::alloc(1));
  int not_a_block = 0;
  list[1] = reinterpret_cast<char *>(&not_a_block);
  tintoraStringListRelease(&list, 1, counting_dealloc());
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(CountingAllocator::live_blocks(), 0u);
}

// ---- tintoraStringListAdd / tintoraStringListAddStaticString ----------------------------

TEST_F(StringList, AddStaticStringCopiesIntoAnEmptyList) {
  char **list = nullptr;
  int count = 0;
  char text[] = "reused buffer";
  tintoraStringListAddStaticString(&list, &count, text, counting_alloc(), counting_dealloc());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(list[0], "reused buffer");
  EXPECT_NE(list[0], text);
  EXPECT_EQ(list[1], nullptr);
  release(list, count);
}

TEST_F(StringList, AddGrowsTheListAndReleasesTheOldOne) {
  char **list = make({"a", "b"});
  int count = 2;
  char *more[] = {const_cast<char *>("c"), nullptr};
  tintoraStringListAdd(&list, &count, more, 2, counting_alloc(), counting_dealloc());
  tintoraStringListAddStaticString(&list, &count, nullptr, counting_alloc(), counting_dealloc());
  tintoraStringListAddStaticString(&list, &count, "d", counting_alloc(), counting_dealloc());
  EXPECT_EQ(count, 6);
  EXPECT_EQ(entries(list, count),
            (std::vector<std::string>{"a", "b", "c", "<NULL>", "<NULL>", "d"}));
  EXPECT_EQ(list[count], nullptr);
  // Only the current list is left: the array and its four strings.
  EXPECT_EQ(CountingAllocator::live_blocks(), 5u);
  release(list, count);
}

TEST_F(StringList, GrowingFromTheListsOwnEntriesCopiesThemBeforeTheOldListGoes) {
  char **list = make({"a", "b"});
  int count = 2;
  tintoraStringListAdd(&list, &count, list, count, counting_alloc(), counting_dealloc());
  tintoraStringListAddStaticString(&list, &count, list[1], counting_alloc(), counting_dealloc());
  EXPECT_EQ(count, 5);
  EXPECT_EQ(entries(list, count), (std::vector<std::string>{"a", "b", "a", "b", "b"}));
  release(list, count);
}

TEST_F(StringList, AddWithoutCountStartsFromAnEmptyList) {
  char **list = nullptr;
  char *more[] = {const_cast<char *>("x"), const_cast<char *>("y")};
  tintoraStringListAdd(&list, nullptr, more, 2, counting_alloc(), counting_dealloc());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(entries(list, 2), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(list[2], nullptr);
  release(list, 2);
}

// An empty list grown by nothing is no list: its array goes, as a list of nothing is NULL.
TEST_F(StringList, AddingNothingToAnEmptyListLeavesNoList) {
  auto **list = static_cast<char **>(CountingAllocator::alloc(sizeof(char *)));
  ASSERT_NE(list, nullptr);
  list[0] = nullptr;
  int count = 0;
  tintoraStringListAdd(&list, &count, nullptr, 0, counting_alloc(), counting_dealloc());
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CountingAllocator::live_blocks(), 0u);
}

TEST_F(StringList, AddStaticStringNeedsTheCount) {
  char **list = nullptr;
  tintoraStringListAddStaticString(&list, nullptr, "x", counting_alloc(), counting_dealloc());
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(CountingAllocator::calls(), 0);
}

TEST_F(StringList, FailedGrowthKeepsListAndCountTogether) {
  char *more[] = {const_cast<char *>("b")};
  for (const bool static_text : {false, true}) {
    SCOPED_TRACE(static_text ? "AddStaticString" : "Add");
    CountingAllocator::reset();
    char **list = make({"a"});
    char **const before = list;
    int count = 1;
    CountingAllocator::fail_at(1);  // the new array
    if (static_text)
      tintoraStringListAddStaticString(&list, &count, "b", counting_alloc(), counting_dealloc());
    else
      tintoraStringListAdd(&list, &count, more, 1, counting_alloc(), counting_dealloc());
    EXPECT_EQ(list, before);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(list[0], "a");
    release(list, count);
  }
}

// ---- tintoraStringListFreeDoubles ---------------------------------------------------------

struct DoublesCase {
  std::vector<const char *> entries;
  std::vector<std::string> kept;
};

class StringListFreeDoubles : public StringList,
                              public ::testing::WithParamInterface<DoublesCase> {};

TEST_P(StringListFreeDoubles, KeepsFirstOccurrencesInOrder) {
  const DoublesCase &c = GetParam();
  char **list = make(c.entries);
  const int n = static_cast<int>(c.entries.size());
  const std::vector<char *> original(list, list + n);
  int count = n;
  tintoraStringListFreeDoubles(list, &count, counting_dealloc());
  ASSERT_EQ(count, static_cast<int>(c.kept.size()));
  EXPECT_EQ(entries(list, count), c.kept);
  for (int i = count; i < n; ++i) EXPECT_EQ(list[i], nullptr) << "slot " << i;
  // Survivors are the very blocks of their first occurrence; the rest went back.
  size_t live_entries = 0;
  for (char *entry : original)
    if (entry && CountingAllocator::owns(entry)) ++live_entries;
  size_t kept_entries = 0;
  for (const std::string &text : c.kept)
    if (text != "<NULL>") ++kept_entries;
  EXPECT_EQ(live_entries, kept_entries);
  release(list, count);
}

INSTANTIATE_TEST_SUITE_P(Lists, StringListFreeDoubles,
                         ::testing::Values(DoublesCase{{"a", "b", "a", "c", "b"}, {"a", "b", "c"}},
                                           DoublesCase{{"a", nullptr, "a"}, {"a", "<NULL>"}},
                                           DoublesCase{{nullptr, nullptr, "x", nullptr},
                                                       {"<NULL>", "<NULL>", "x", "<NULL>"}},
                                           DoublesCase{{"A", "a", "a "}, {"A", "a", "a "}},
                                           DoublesCase{{"z", "z", "z", "z"}, {"z"}},
                                           DoublesCase{{"only"}, {"only"}}));

// A caller's array of exactly count slots, with no NULL behind them: nothing past the count is
// read (the sanitizer build sees a read past the array).
TEST_F(StringList, FreeDoublesReadsOnlyTheCountedSlots) {
  auto **list = static_cast<char **>(CountingAllocator::alloc(2 * sizeof(char *)));
  ASSERT_NE(list, nullptr);
  list[0] = tintoraStringCopy("a", counting_alloc());
  list[1] = tintoraStringCopy("a", counting_alloc());
  int count = 2;
  tintoraStringListFreeDoubles(list, &count, counting_dealloc());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(entries(list, 2), (std::vector<std::string>{"a", "<NULL>"}));
  release(list, count);
}

TEST_F(StringList, FreeDoublesLeavesEmptyListsAndNeedsTheCount) {
  int count = 0;
  tintoraStringListFreeDoubles(nullptr, &count, counting_dealloc());
  EXPECT_EQ(count, 0);
  char **list = make({"a", "a"});
  tintoraStringListFreeDoubles(list, nullptr, counting_dealloc());
  EXPECT_EQ(entries(list, 2), (std::vector<std::string>{"a", "a"}));
  release(list, 2);
}

}  // namespace
}  // namespace tintora::test
