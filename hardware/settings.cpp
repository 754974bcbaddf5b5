/*
 * Holds the settings as plain globals, can put them back to their defaults, and builds a model's
 * ROM path from them.
 */
#include "hardware/settings.h"

int32_t cpc_model;
int32_t speed_flags = SPEED_ORIGINAL;
int32_t joy_type_id;
int32_t joy_config;
int32_t gfx_driver_id;
int32_t res_x, res_y;
int32_t refresh_50hz;
int32_t double_x;
int32_t double_y;
int32_t sound_driver_id;
int32_t emulate_AY;
int32_t playback_rate;
int32_t stereo;

std::string rom_path;
const char *const rom_file_names[3] = {"cpc464.rom", "cpc664.rom", "cpc6128.rom"};

std::string system_rom_file(int32_t model) {
    std::string path = rom_path;
    // An empty rom_path gains no slash, which would make the path absolute; "roms" and "roms/"
    // both give "roms/cpc664.rom" for model 1.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + rom_file_names[model];
}

void settings_power_on() {
    cpc_model = 0;
    // The only default here that is not zero or empty; keep it equal to the initialiser above.
    speed_flags = SPEED_ORIGINAL;
    joy_type_id = joy_config = 0;
    gfx_driver_id = 0;
    res_x = res_y = 0;
    refresh_50hz = 0;
    double_x = double_y = 0;
    sound_driver_id = 0;
    emulate_AY = 0;
    playback_rate = 0;
    stereo = 0;
    rom_path.clear();
}
