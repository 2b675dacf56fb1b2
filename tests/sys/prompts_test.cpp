// Questions and notices without a window: scripted answers from NOXWATCH_ANSWERS, the
// window's handler taking over, and answers shared out correctly between threads.
#include "sys/prompts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/process_environment.h"

namespace nox::sys {
namespace {

using test::ScopedEnvironmentVariable;

// Only the yes/no style draws on the answer list; a prompt with kPromptOk returns kAnswerOk and
// leaves the list as it was.
constexpr std::uint32_t kQuestion = kPromptYesNo | kPromptIconWarning;
constexpr std::uint32_t kNotice = kPromptOk | kPromptIconWarning;

class PromptsTest : public testing::Test {
 protected:
  int Ask() { return ShowPrompt(L"扫描？", L"U盘模式", kQuestion); }
  int Tell() { return ShowPrompt(L"完成。", L"U盘状态", kNotice); }

  test::ScopedNonTerminalInput no_terminal_;
};

TEST_F(PromptsTest, QuestionsTakeTheListedAnswersInOrderAndNoticesTakeNone) {
  // The six entries mix case, short and long forms and blanks around an answer. The fourth is not
  // valid UTF-8, yet it still uses up one question.
  ScopedEnvironmentVariable answers("NOXWATCH_ANSWERS", "yes,N, y ,\xff\xfe,NO,YES");
  struct Step {
    bool question;
    int expected;
  };
  // Seven questions meet six entries, so the seventh gets the answer no. The three notices in
  // between must not shift the questions: the second question still gets N although a notice came
  // before it.
  const Step steps[] = {
      {true, kAnswerYes},  {false, kAnswerOk}, {true, kAnswerNo},  {true, kAnswerYes}, {false, kAnswerOk},
      {true, kAnswerNo},  // bytes that are no answer at all
      {true, kAnswerNo},   {true, kAnswerYes},
      {true, kAnswerNo},  // the list is used up
      {false, kAnswerOk},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(steps[i].question ? Ask() : Tell(), steps[i].expected) << "prompt " << i;
  }
}

TEST_F(PromptsTest, ANewListStartsFromItsFirstAnswer) {
  {
    // Leaves "yes" unread on purpose. If the position were carried over to the next list, its
    // first question would look past the single entry and get no.
    ScopedEnvironmentVariable answers("NOXWATCH_ANSWERS", "no,yes");
    EXPECT_EQ(Ask(), kAnswerNo);
  }
  ScopedEnvironmentVariable answers("NOXWATCH_ANSWERS", "yes");
  EXPECT_EQ(Ask(), kAnswerYes);
  EXPECT_EQ(Ask(), kAnswerNo);
}

TEST_F(PromptsTest, EmptyListAnswersNo) {
  ScopedEnvironmentVariable answers("NOXWATCH_ANSWERS", "");
  EXPECT_EQ(Ask(), kAnswerNo);
  EXPECT_EQ(Tell(), kAnswerOk);
}

// The handler is a free function, so what it saw is kept in globals for the test to check.
std::wstring g_seen_text;
std::uint32_t g_seen_style = 0;

int AnswerYesAndRecord(const std::wstring& text, const std::wstring&, std::uint32_t style) {
  g_seen_text = text;
  g_seen_style = style;
  return kAnswerYes;
}

TEST_F(PromptsTest, TheWindowsHandlerAnswersWhileSetAndTheListAfterwards) {
  // Both listed answers are no, so a yes can only have come from the handler.
  ScopedEnvironmentVariable answers("NOXWATCH_ANSWERS", "no,no");
  SetPromptHandler(AnswerYesAndRecord);
  EXPECT_EQ(Ask(), kAnswerYes);
  // The handler is set through a free function and not tied to this fixture, so it has to be
  // cleared here or it would go on answering for later tests.
  SetPromptHandler(nullptr);
  EXPECT_EQ(g_seen_text, L"扫描？");
  EXPECT_EQ(g_seen_style, kQuestion);
  // The handler consumed no listed answer.
  EXPECT_EQ(Ask(), kAnswerNo);
}

TEST_F(PromptsTest, EachListedAnswerGoesToExactlyOneQuestionAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kQuestionsEach = 25;
  // 8 threads with 25 questions each ask 200 times, which is 50 more than the list holds. Those 50
  // get no, so exactly 150 yes answers are due: more would mean that two threads shared an entry,
  // fewer that an entry was lost.
  constexpr int kYesListed = 150;
  std::string list;
  for (int i = 0; i < kYesListed; ++i) list += i ? ",yes" : "yes";
  ScopedEnvironmentVariable answers("NOXWATCH_ANSWERS", list);
  std::atomic<int> yes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int q = 0; q < kQuestionsEach; ++q) {
        if (ShowPrompt(L"?", L"", kQuestion) == kAnswerYes) ++yes;
      }
    });
  }
  // The threads use the counter by reference and need the variable to stay set, so they must all
  // end before the count is read and the locals go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(yes.load(), kYesListed);
}

}  // namespace
}  // namespace nox::sys
