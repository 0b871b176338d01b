// Runs a fuzz target's entry point once on each stored input, so that the normal test build
// checks the corpus and every kept crash input under its own sanitizers. Without arguments it
// replays the target's corpus and crash folders; with arguments, the files and folders named.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Weak, so a target without an initializer still links. Its address is then null, which main tests
// before calling it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

bool collectInputs(const fs::path& where, bool required, std::vector<fs::path>* inputs)
{
    // With an error code, the file tests give false for a missing path instead of throwing.
    std::error_code error;
    if (fs::is_regular_file(where, error)) {
        inputs->push_back(where);
        return true;
    }
    if (!fs::is_directory(where, error)) {
        if (required)
            std::fprintf(stderr, "replay: no such file or folder: %s\n", where.c_str());
        return !required;
    }
    // Files whose names start with a dot, such as .gitkeep, are not inputs.
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(where, error))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            found.push_back(entry.path());
    // Directory iteration has no fixed order. Sorting each folder's files on their own keeps the
    // arguments in the order given.
    std::sort(found.begin(), found.end());
    inputs->insert(inputs->end(), found.begin(), found.end());
    return true;
}

bool replay(const fs::path& input, double* seconds)
{
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
        return false;
    }
    const std::vector<char> bytes { std::istreambuf_iterator<char>(file),
        std::istreambuf_iterator<char>() };
    // The clock starts after the file is read, so that only the target's own work is timed.
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    bool found = true;
    if (argc > 1) {
        // The call stands left of &&, so each argument is still examined, and each missing one
        // reported, after an earlier failure.
        for (int i = 1; i < argc; ++i)
            found = collectInputs(argv[i], true, &inputs) && found;
    } else {
        found = collectInputs(ZI_FUZZ_REPLAY_CORPUS, true, &inputs);
        // A missing crash folder is fine, but a missing corpus is an error.
        found = collectInputs(ZI_FUZZ_REPLAY_CRASHES, false, &inputs) && found;
    }
    // An empty set fails as well, or a run that tested nothing would pass.
    if (!found || inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs to replay\n");
        return 1;
    }

    double slowest = 0;
    std::string slowestName;
    for (const fs::path& input : inputs) {
        double seconds = 0;
        if (!replay(input, &seconds))
            return 1;
        // With >= the first input sets the name even if its time is measured as 0; on a tie the
        // later input wins.
        if (seconds >= slowest) {
            slowest = seconds;
            slowestName = input.filename().string();
        }
    }
    std::printf(
        "replayed %zu inputs; slowest %.3f s (%s)\n", inputs.size(), slowest, slowestName.c_str());
    return 0;
}
