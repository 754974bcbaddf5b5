// Start-up and shut-down: brings the library, the toolkit, the resources, the
// configuration, the machine, the drivers and the desktop up in order, runs
// the frame loop until Exit and takes everything down again.
//
// Failures stop the program with one line on stderr that names what failed,
// the path tried and the configuration key that changes it, and status 1;
// the configuration is then not written. A normal Exit writes it and ends
// with 0.
#pragma once

#include <cstdint>
#include <string>

struct DATAFILE;
struct RLE_SPRITE;
struct Desktop;
struct MenuNode;

extern DATAFILE *resource_datafile;
extern RLE_SPRITE *error_icon;   // ICN_ERROR: the message box's icon
extern RLE_SPRITE *logo_icon;    // ICN_LOGO: the About box's logo

extern Desktop *desktop;
extern MenuNode *menu_bar;

// The whole program: start-up, the frame loop, shut-down. Returns the exit
// status.
int run_orvix();

// Takes the fonts, cursors and icons from the datafile appended to the
// program (the library's name "#"); "" when done, else what is wrong.
std::string load_resources();

// Points the renderers at the bitmap's pixel rows with the renderer set,
// pitch and frame-end pass of the doubling settings, and sets the view that
// goes with them.
void configure_picture(uint8_t *pixels, int32_t double_x, int32_t double_y);
