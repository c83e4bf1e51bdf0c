#pragma once

// Paired timings for a shared, noisy machine: the project's side and its
// anchor run back to back, the order swapped every pair, so a slow spell
// falls on both sides alike. Each pair gives one ratio; what is printed is
// the median of the ratios with their range.

#include <algorithm>
#include <cstdio>
#include <vector>

struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
    int count = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    s.count = int(n);
    return s;
}

struct PairedTimes
{
    std::vector<double> project;
    std::vector<double> anchor;

    // project / anchor per pair: how many times longer the project takes.
    Spread timeRatio() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < project.size(); ++i)
            r.push_back(project[i] / anchor[i]);
        return spreadOf(r);
    }
    // anchor / project per pair: the project's speed against the anchor's.
    Spread speedRatio() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < project.size(); ++i)
            r.push_back(anchor[i] / project[i]);
        return spreadOf(r);
    }
};

// Each side returns its time (any unit, the same for both).
template <typename Project, typename Anchor>
PairedTimes runPairs(int pairs, Project project, Anchor anchor)
{
    PairedTimes times;
    for (int i = 0; i < pairs; ++i) {
        double p = 0, a = 0;
        if (i % 2 == 0) {
            p = project();
            a = anchor();
        } else {
            a = anchor();
            p = project();
        }
        times.project.push_back(p);
        times.anchor.push_back(a);
    }
    return times;
}

// "2.31 (median of 5 pairs, range 2.10-2.60)"
inline void printSpread(const Spread &s, const char *unit = "", const char *what = "pairs")
{
    std::printf("%.2f%s (median of %d %s, range %.2f-%.2f)", s.median, unit, s.count, what, s.low, s.high);
}

// The default number of pairs; every ratio rests on at least five.
constexpr int kPairs = 5;
