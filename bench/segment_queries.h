// The timed part of the segment query workloads (W3, and W4 on a loaded
// map): HitCheck of every segment against a tree, five passes, the median
// rate and the last pass's hits.
#pragma once

#include "bsp/bsphit.h"
#include "tests/scenes/carving_scene.h"

#include <algorithm>
#include <chrono>
#include <vector>

struct QueryFigures {
    double segmentsPerSecond = 0; // the median of the five passes
    int hits = 0;
    int atstart = 0; // hits where the segment starts: a start in solid
    double tsum = 0; // distances from the starts to the impacts, summed over the hits
};

inline QueryFigures TimeQueries(BSPNode* tree, const std::vector<carving::Segment>& segments,
                                float length) {
    std::vector<double> rates;
    QueryFigures f;
    for (int pass = 0; pass < 5; pass++) {
        f = QueryFigures();
        auto start = std::chrono::steady_clock::now();
        for (const carving::Segment& s : segments) {
            float3 impact;
            if (HitCheck(tree, s.origin, s.origin + s.direction * length, &impact)) {
                f.hits++;
                float t = magnitude(impact - s.origin);
                f.atstart += t == 0;
                f.tsum += t;
            }
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(segments.size() / seconds);
    }
    std::sort(rates.begin(), rates.end());
    f.segmentsPerSecond = rates[2];
    return f;
}
