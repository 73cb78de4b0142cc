// Prints how long serving each embedded page file takes (decompression included): the median
// over all entries and the largest entry's time.

#include "core/page_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    using namespace quorix;
    using Clock = std::chrono::steady_clock;
    // One page entry: its key, its original_size, and the median of its serve times in
    // microseconds.
    struct Row {
        std::string_view key;
        std::size_t size;
        double micros;
    };
    std::vector<Row> rows;
    for (auto const& file : embedded_pages()) {
        constexpr int kRounds = 20;
        std::vector<double> times;
        // With 20 rounds per entry, the median taken below is times[10], the upper of the two
        // middle values.
        for (int i = 0; i < kRounds; ++i) {
            auto start = Clock::now();
            auto served = serve_page_file(file.key);
            auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            // Any failure prints the key and the error, then ends the program with status 1
            // through the comma expression.
            if (!served)
                return std::fprintf(stderr, "%s: %s\n", std::string(file.key).c_str(), served.error().c_str()), 1;
            times.push_back(took);
        }
        std::ranges::sort(times);
        rows.push_back({ file.key, file.original_size, times[times.size() / 2] });
    }
    // Sorting by median time makes rows[size / 2] the median entry and rows.back() the slowest
    // one. The largest entry is chosen by size separately, so it can differ from the slowest.
    std::ranges::sort(rows, {}, &Row::micros);
    auto largest = std::ranges::max_element(rows, {}, &Row::size);
    std::printf("page table: %zu entries\n", rows.size());
    std::printf("serve median entry: %.1f us\n", rows[rows.size() / 2].micros);
    std::printf("serve largest entry (%.*s, %zu bytes): %.1f us (target < 2000 us)\n",
        static_cast<int>(largest->key.size()), largest->key.data(), largest->size, largest->micros);
    std::printf("serve slowest entry (%.*s): %.1f us\n", static_cast<int>(rows.back().key.size()), rows.back().key.data(), rows.back().micros);
}
