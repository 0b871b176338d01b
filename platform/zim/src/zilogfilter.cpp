#include "zim/zilogfilter.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Rule {
    std::string pattern;
    bool prefix = false;
    bool enabled = true;
};

struct Filter {
    std::mutex mutex;
    std::vector<Rule> rules;
};

// Never destroyed: objects with static storage may write debug lines while the program ends.
Filter& filter()
{
    static auto* instance = new Filter;
    return *instance;
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool readRule(std::string_view text, Rule* rule)
{
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string_view pattern = trimmed(text.substr(0, equals));
    const std::string_view value = trimmed(text.substr(equals + 1));
    if (pattern.empty() || (value != "true" && value != "false"))
        return false;
    rule->prefix = pattern.back() == '*';
    if (rule->prefix)
        pattern.remove_suffix(1);
    rule->pattern = std::string(pattern);
    rule->enabled = value == "true";
    return true;
}

bool matches(const Rule& rule, std::string_view category)
{
    if (rule.prefix)
        return category.substr(0, rule.pattern.size()) == rule.pattern;
    return category == rule.pattern;
}

} // namespace

void ziSetLogFilter(const ZiString& rules)
{
    std::vector<Rule> read;
    std::string_view rest = rules.view();
    while (!rest.empty()) {
        const auto end = rest.find_first_of(";\n");
        Rule rule;
        if (readRule(rest.substr(0, end), &rule))
            read.push_back(std::move(rule));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    Filter& f = filter();
    std::lock_guard<std::mutex> guard(f.mutex);
    f.rules.swap(read);
}

bool ziLogEnabled(const char* category)
{
    const std::string_view name = category ? category : "";
    Filter& f = filter();
    std::lock_guard<std::mutex> guard(f.mutex);
    for (auto it = f.rules.rbegin(); it != f.rules.rend(); ++it)
        if (matches(*it, name))
            return it->enabled;
    return true;
}
