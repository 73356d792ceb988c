#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server::base {

// Texts an operator gives a command that it stores or repeats, each named as the operator wrote
// it ("--name", "field Location"); an absent option has no value.
using NamedTexts = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The line refusing the first text that is not text as users type it (http::IsPlainText): the
// routes refuse such text from the page, and stored it could forge a line of an operator's
// listing. Nothing when every text is plain.
std::optional<std::string> StoredTextProblem(const NamedTexts& texts);

}  // namespace server::base
