#include "frontend/startup.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frontend/capture.h"
#include "frontend/config.h"
#include "frontend/dialogs.h"
#include "frontend/file_selector.h"
#include "frontend/frame_loop.h"
#include "frontend/host_errors.h"
#include "frontend/menus.h"
#include "frontend/screen_window.h"
#include "frontend/sound_output.h"
#include "hardware/gate_array.h"
#include "hardware/multiface.h"
#include "hardware/renderers.h"
#include "hardware/settings.h"
#include "media/media.h"
#include "toolkit/toolkit.h"

DATAFILE *resource_datafile = nullptr;
RLE_SPRITE *error_icon = nullptr;
RLE_SPRITE *logo_icon = nullptr;
Desktop *desktop = nullptr;
MenuNode *menu_bar = nullptr;

namespace {

constexpr int TICK_MS = 20;
constexpr int DOUBLE_CLICK_MS = 250;

// The library's own font, given back before the datafile holding ours goes.
FONT *library_font = nullptr;
// Points into the resource datafile, so it is valid only while that is loaded; set_graphics_mode
// applies it.
RGB *resource_palette = nullptr;

std::string program_file() {
    char name[1024];
    get_executable_name(name, sizeof name);
    return name;
}

// Tells two causes apart: an unset or empty DISPLAY, and a named display on which the library
// failed. In the second case the library's own error text is added if it left one.
std::string display_failure() {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return "cannot start the graphics library: no X display (DISPLAY is not set)";
    std::string text = std::string("cannot start the graphics library on the X display ") + display;
    if (allegro_error[0]) text += std::string(": ") + allegro_error;
    return text;
}

std::string load_system_rom() {
    const std::string wanted = system_rom_file(cpc_model);
    const std::string keys = " (set path_rom in [file] or CPC_model in [general] of " + config_file_path() + ")";
    const std::string path = find_file_nocase(wanted);
    std::FILE *f = path.empty() ? nullptr : media_open_regular(path.c_str());
    if (!f) {
        // The folder the user set, when that is what is missing, rather than
        // the start directory the session looked in instead.
        std::string configured, reason;
        if (unusable_path("path_rom", &configured, &reason) && !configured.empty())
            return "cannot open the system ROM " + with_trailing_slash(configured) + rom_file_names[cpc_model] + ": " +
                   reason + keys;
        return "cannot open the system ROM " + wanted + keys;
    }
    const size_t n = std::fread(system_rom, 1, sizeof system_rom, f);
    std::fclose(f);
    if (n < sizeof system_rom)
        return "the system ROM " + path + " holds " + std::to_string(n) + " bytes, not " +
               std::to_string(sizeof system_rom) + keys;
    return "";
}

// The sound library keeps what it reads of its configuration until the
// process ends, after its module is gone; a build with the leak checker
// leaves those allocations out (without it these functions do not exist).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

int install_sound_driver() {
    if (__lsan_disable) __lsan_disable();
    sound_library_errors(false);
    const int result = install_sound(sound_driver_id, MIDI_NONE, nullptr);
    sound_library_errors(true);
    if (__lsan_enable) __lsan_enable();
    return result;
}

// The library's null driver plays nothing, so it counts as no sound, and a
// joystick driver without sticks as no joystick.
void install_drivers() {
    if (install_joystick(joy_type_id) != 0 || num_joysticks == 0) {
        joy_type_id = 0;
        joy_config = 0;
    }
    if (install_sound_driver() == 0 && digi_card != DIGI_NONE) {
        init_sound_buffer();
        return;
    }
    emulate_AY = 0;
    // "none" asked for silence; anything else was meant to play.
    if (sound_driver_id == DIGI_NONE) return;
    const char *name = "?";
    for (const DriverNameEntry &row : sound_driver_names)
        if (row.id == sound_driver_id) {
            name = row.name;
            break;
        }
    std::fprintf(stderr, "orvix: sound is off: sound_driver \"%s\" found no sound device to play on (%s)\n", name,
                 allegro_error[0] ? allegro_error : "no driver answered");
}

std::string set_graphics_mode() {
    if (refresh_50hz) request_refresh_rate(50);
    set_color_depth(8);
    if (set_gfx_mode(gfx_driver_id, res_x, res_y, 0, 0) != 0) {
        const std::string name = config_string("video", "gfx_driver", "auto");
        return "cannot set the " + std::to_string(res_x) + " x " + std::to_string(res_y) +
               " graphics mode with gfx_driver \"" + name + "\": " + allegro_error +
               " (set gfx_driver, res_x and res_y in [video] of " + config_file_path() + ")";
    }
    set_close_button_callback(frontend_close_button);
    set_display_switch_callback(SWITCH_OUT, frontend_focus_lost);
    set_palette(resource_palette);
    return "";
}

std::string create_picture() {
    emu_bitmap = create_bitmap_ex(8, BITMAP_WIDTH, BITMAP_HEIGHT);
    if (!emu_bitmap) return "cannot allocate the 1024 x 1248 emulator bitmap";
    // The renderers address the pixels as one block of rows BITMAP_WIDTH apart.
    uint8_t *pixels = emu_bitmap->line[0];
    // Comparing the last row with the first shows whether the rows are contiguous: at 1024 x 1248
    // the last one must start 1247 * 1024 = 1276928 bytes after the first.
    if (emu_bitmap->line[BITMAP_HEIGHT - 1] != pixels + (BITMAP_HEIGHT - 1) * BITMAP_WIDTH)
        return "the library's 1024 x 1248 bitmap does not hold its rows in one block";
    configure_picture(pixels, double_x, double_y);
    return "";
}

// The desktop comes first because the screen window and the menu bar are created with its window
// as parent. On failure the windows made so far are left as they are, and the caller ends the
// program.
std::string create_windows() {
    const std::string failed = "cannot allocate the desktop and its windows";
    desktop = create_desktop(WIN_COL_DESKTOP, desktop_hotkey);
    if (!desktop) return failed;
    win_set_cursor(desktop->window, normal_cursor);
    int sw, sh;
    win_screen_size(&sw, &sh);
    const Placement p = screen_window_placement(sw, sh);
    screen_window = create_screen_window(desktop->window, p.x, p.y, p.width, p.height, "CPC Screen");
    if (!screen_window) return failed;
    menu_bar = create_menu(desktop->window, main_menu, nullptr, 0, 0, -1);
    if (!menu_bar) return failed;
    win_attach(menu_bar->window, desktop->window, 1);
    capture_sound_item = &capture_item();
    if (!create_file_selector() || !create_dialogs(error_icon, logo_icon)) return failed;
    return "";
}

// Every step of start-up, in order; "" when the frame loop can start, else
// the reason it cannot.
std::string start_up() {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) return "cannot read the current directory: " + error.message();
    start_dir = cwd.string();

    // Before the library starts, so that its texts are single bytes from the
    // beginning: the toolkit draws and measures 8-bit text a byte a glyph
    // (the menus' tick and arrow are 0x8D and 0x8E, and a file name is shown
    // as the bytes it is). The configuration file and every path go around
    // the library's text and file routines, so none of the user's names meets
    // this conversion.
    set_uformat(U_ASCII);
    end_when_display_lost();
    if (!win_system_init()) return display_failure();
    // The library takes file names for UTF-8 under a UTF-8 locale and would
    // widen each byte of our 8-bit texts into it: a program in a folder named
    // in UTF-8 could not open itself for its resources. Names are bytes.
    set_filename_encoding(U_ASCII);
    keyboard_lowlevel_callback = frontend_key_event;
    if (install_int(frontend_tick, TICK_MS) != 0) return "cannot install the 50 Hz timer";
    win_set_double_click_time(DOUBLE_CLICK_MS);
    if (std::string e = load_resources(); !e.empty()) return e;
    load_config();

    // Power-on: the machine is not reset, it starts from its initial state.
    std::memset(multiface_memory, 0, sizeof multiface_memory);
    std::memset(cpc_ram, 0, sizeof cpc_ram);
    if (std::string e = load_system_rom(); !e.empty()) return e;
    load_configured_disks();
    update_side2_items();

    install_drivers();
    if (std::string e = set_graphics_mode(); !e.empty()) return e;
    if (std::string e = create_picture(); !e.empty()) return e;
    if (std::string e = create_windows(); !e.empty()) return e;

    clear_keybuf();
    paused = 0;
    running = -1;
    if (emulate_AY) start_sound_voice();
    return "";
}

void shut_down() {
    stop_sound_capture();
    stop_sound_voice();
    if (emu_bitmap) {
        bitmap_pixels = nullptr;
        bitmap_end = 0;
        destroy_bitmap(emu_bitmap);
        emu_bitmap = nullptr;
    }
    if (resource_datafile) {
        // The pointer's sprite and the font are in the datafile.
        if (win_initialised) {
            show_mouse(nullptr);
            set_mouse_sprite(nullptr);
        }
        font = library_font;
        unload_datafile(resource_datafile);
        resource_datafile = nullptr;
    }
    if (win_initialised) {
        allegro_exit();
        win_initialised = 0;
    }
}

}  // namespace

// All lookups are made before the first global is set. If an object is missing, the datafile is
// unloaded here and the globals stay untouched; if only the cursors fail, the globals are already
// set and shut_down unloads it.
std::string load_resources() {
    DATAFILE *d = load_datafile("#");
    if (!d)
        return "cannot load the resources appended to " + program_file() +
               " (a stripped program has lost them: build it again)";
    std::string missing;
    // Checks name, type and data before the caller casts the pointer. Failures are collected
    // instead of returned at once, so a single message can list several, such as "CUR_HAND,
    // FNT_TINY".
    auto take = [&](const char *name, int type) -> void * {
        const DATAFILE *o = find_datafile_object(d, name);
        if (o && o->type == type && o->dat) return o->dat;
        missing += missing.empty() ? name : std::string(", ") + name;
        return nullptr;
    };
    BITMAP *hand = static_cast<BITMAP *>(take("CUR_HAND", DAT_BITMAP));
    BITMAP *arrow = static_cast<BITMAP *>(take("CUR_NORMAL", DAT_BITMAP));
    FONT *normal_font = static_cast<FONT *>(take("FNT_NORMAL", DAT_FONT));
    FONT *tiny = static_cast<FONT *>(take("FNT_TINY", DAT_FONT));
    RLE_SPRITE *error = static_cast<RLE_SPRITE *>(take("ICN_ERROR", DAT_RLE_SPRITE));
    RLE_SPRITE *logo = static_cast<RLE_SPRITE *>(take("ICN_LOGO", DAT_RLE_SPRITE));
    RGB *palette = static_cast<RGB *>(take("PAL_DEFAULT", DAT_PALETTE));
    if (!missing.empty()) {
        unload_datafile(d);
        return "the resources appended to " + program_file() + " lack " + missing + " (build the program again)";
    }
    resource_datafile = d;
    library_font = font;
    font = normal_font;
    tiny_font = tiny;
    error_icon = error;
    logo_icon = logo;
    resource_palette = palette;
    normal_cursor = win_cursor_create(arrow, 1, 1);
    hand_cursor = win_cursor_create(hand, 7, 1);
    if (!normal_cursor || !hand_cursor) return "cannot allocate the mouse cursors";
    return "";
}

// The block must hold at least BITMAP_DRAW_SIZE bytes. It is cleared first so that nothing drawn
// with other doubling settings stays visible in places the new ones do not cover.
void configure_picture(uint8_t *pixels, int32_t dx, int32_t dy) {
    std::memset(pixels, 0, BITMAP_DRAW_SIZE);
    renderers_attach_bitmap(pixels, dx, dy);
    configure_view(dx, dy);
}

int run_orvix() {
    const std::string failure = start_up();
    if (!failure.empty()) {
        std::fprintf(stderr, "orvix: %s\n", failure.c_str());
        shut_down();
        return 1;
    }
    main_loop();
    // Saved while the windows and the library are still up, since shut_down takes them away.
    // fs_window may be null, and then a null window is passed on.
    save_config(fs_window ? fs_window->window : nullptr);
    shut_down();
    return 0;
}
