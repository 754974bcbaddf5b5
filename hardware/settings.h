// Process-wide settings: filled once from the configuration file at start-up
// and read by the hardware, the sound output, the frame loop and the start-up.
#pragma once

#include <cstdint>
#include <string>

extern int32_t cpc_model;        // 0 CPC 464, 1 CPC 664, 2 CPC 6128
extern int32_t speed_flags;      // bit 0 tick pacing, bit 1 retrace wait, 0x20 Original Speed on
extern int32_t joy_type_id;      // library joystick driver id
extern int32_t joy_config;       // bit 0 joystick 1 on row 9, bit 1 joystick 2 on row 6
extern int32_t gfx_driver_id;    // library graphics driver id
extern int32_t res_x, res_y;     // host screen mode
extern int32_t refresh_50hz;     // non-zero: ask for a 50 Hz refresh
extern int32_t double_x;         // non-zero: wide renderers (768 pixels across)
extern int32_t double_y;         // 0 single rows; 1 doubled, 2 dimmed, other black second rows
extern int32_t sound_driver_id;  // library digital sound driver id
extern int32_t emulate_AY;       // non-zero: synthesise and play the AY
extern int32_t playback_rate;    // output rate 22050 << playback_rate Hz
extern int32_t stereo;           // non-zero: two channels

// The directory of the system ROM files and the expansion ROMs.
extern std::string rom_path;
// The system ROM file of each model (indexed by cpc_model) in rom_path.
extern const char *const rom_file_names[3];
// rom_path joined with the model's ROM file name (model 0-2).
std::string system_rom_file(int32_t model);

// Original Speed on, no pacing: the value before the configuration is read.
constexpr int32_t SPEED_ORIGINAL = 0x20;

// Back to the values before any configuration is read.
void settings_power_on();
