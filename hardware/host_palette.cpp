/*
 * Builds the fixed palette from constants alone, so it is ready before any run-time initialiser:
 * each three-digit level string is turned into a colour twice, once on the full scale and once on
 * the half scale, behind the toolkit's sixteen entries.
 */
#include "hardware/host_palette.h"

#include "hardware/renderers.h"

namespace {

// Red, green and blue level (0-2) of each hardware colour, in the gate
// array's colour numbers.
constexpr const char *CPC_LEVELS[32] = {
    "111", "111", "021", "221", "001", "201", "011", "211", "201", "221", "220", "222", "200", "202", "210", "212",
    "001", "021", "020", "022", "000", "002", "010", "012", "101", "121", "120", "122", "100", "102", "110", "112"};

// The CPC's three levels, and the same at half brightness.
constexpr uint8_t BRIGHT[3] = {0, 38, 63};
constexpr uint8_t DIM[3] = {0, 19, 31};

constexpr HostRgb TOOLKIT[16] = {{0, 0, 0},    {0, 0, 0},    {40, 40, 40}, {24, 24, 24}, {32, 32, 32}, {41, 8, 0},
                                 {63, 63, 63}, {0, 0, 0},    {48, 48, 48}, {40, 40, 40}, {24, 24, 24}, {16, 16, 16},
                                 {16, 16, 16}, {0, 0, 0},    {0, 0, 0},    {63, 63, 63}};

// Each character is a digit 0-2 that indexes the scale: "201" gives {63, 0, 38} with BRIGHT and
// {31, 0, 19} with DIM.
constexpr HostRgb level_colour(const char *l, const uint8_t *scale) {
    return {scale[l[0] - '0'], scale[l[1] - '0'], scale[l[2] - '0']};
}

constexpr std::array<HostRgb, HOST_PALETTE_FIXED> build() {
    std::array<HostRgb, HOST_PALETTE_FIXED> p{};
    for (unsigned i = 0; i < 16; ++i) p[i] = TOOLKIT[i];
    // Colour 4, "001", lands at entry 20 and its dimmed copy at 52.
    for (unsigned n = 0; n < 32; ++n) {
        p[PALETTE_CPC_FIRST + n] = level_colour(CPC_LEVELS[n], BRIGHT);
        p[PALETTE_CPC_FIRST + PALETTE_DIM_OFFSET + n] = level_colour(CPC_LEVELS[n], DIM);
    }
    return p;
}

// The array starts zeroed, so a gap between the ranges would otherwise show only as black entries.
static_assert(PALETTE_CPC_FIRST == 16 && PALETTE_CPC_FIRST + PALETTE_DIM_OFFSET + 32 == HOST_PALETTE_FIXED,
              "the CPC colours and their dimmed copies fill 16-79");

}  // namespace

const std::array<HostRgb, HOST_PALETTE_FIXED> host_palette = build();
