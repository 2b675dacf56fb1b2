// Answers given ahead of time, for runs where nobody can be asked (scripts, cron, tests under
// Wine): a list such as "yes,no,y,N" from NOXWATCH_ANSWERS. Shared by both platforms' prompts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nox::sys {

inline constexpr char kAnswersVariable[] = "NOXWATCH_ANSWERS";

// The answer to one prompt. A question (kPromptYesNo) takes the next entry of `list`, in order
// across the process: "yes" or "y" in any case is Yes, anything else (and a used-up list) No.
// A notice takes no entry and is kAnswerOk. A list different from the previous call's starts
// again from its first entry. Prompt and answer are written to standard error so that the
// logs of scripted runs show them.
int AnswerFromList(std::string_view list, const std::wstring& text, const std::wstring& caption,
                   std::uint32_t style);

}  // namespace nox::sys
