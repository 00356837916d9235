#include "shell/ResourceList.h"

#include <cstdio>

const char* const kResourceColours[5] = {"red", "blue", "black", "brown", "green"};

// The sizes are the ones the game relies on: the frames it shows the pictures in, or the geometry the figure
// rig and the options screen are laid out around.
std::vector<ResourcePicture> resourcePictures() {
    std::vector<ResourcePicture> p = {
        {"loading.png", 480, 320, false},
        // The sky tile is shown at 960 x 1517 and drawn at half that size (see art/README).
        {"background.jpg", 480, 758, false},
        {"background_bottom.jpg", 960, 305, false},
        {"sunwithcloud.png", 221, 123, false},
        {"moon.png", 96, 96, false},
        {"circle.png", 10, 10, false},
        {"popupplayer1.png", 220, 64, false},
        {"popupplayer2.png", 220, 64, false},
        // Online, the banner says whose turn it is from this side: the player here, or the one far away.
        {"yourturn.png", 220, 64, false},
        {"theirturn.png", 220, 64, false},
        {"you-win.png", 260, 76, false},
        {"you-lose.png", 260, 76, false},
        {"player1-wins.png", 260, 76, false},
        {"player2-wins.png", 260, 76, false},
        {"taptocontinue.png", 190, 30, false},
        // The same prompt naming the button of the keys or of the controller in use.
        {"continue-keys.png", 219, 30, false},
        {"continue-xbox.png", 197, 30, false},
        {"continue-playstation.png", 197, 30, false},
        {"continue-nintendo.png", 197, 30, false},
        {"target.png", 100, 150, false},
        {"target_back.png", 40, 112, false},
        {"shadow.png", 71, 15, false},
        {"home_screen/homescreenbg.jpg", 480, 320, false},
        {"home_screen/home-screen.png", 480, 320, false},
        {"home_screen/cloud01.png", 96, 44, false},
        {"home_screen/cloud02.png", 74, 34, false},
        {"home_screen/cloud03.png", 120, 52, false},
        {"home_screen/title.png", 196, 74, false},
        {"home_screen/about.png", 480, 320, false},
        {"home_screen/quit.png", 78, 26, false},
        {"home_screen/controls.png", 100, 26, false},
        // The level picker: its boards on the menu's frame, its heading, and its way back.
        {"home_screen/levels.png", 480, 320, false},
        {"home_screen/levels-title.png", 240, 74, false},
        {"home_screen/back.png", 78, 26, false},
        // The online page: its cards, heading and buttons, the box for an address or a room code, a row of the
        // games found nearby, and the controller's letter picker with its key caps.
        {"online/board.png", 480, 320, false},
        {"online/title.png", 240, 52, false},
        {"online/host.png", 136, 34, false},
        {"online/cancel.png", 136, 34, false},
        {"online/join.png", 66, 34, false},
        {"online/textbox.png", 160, 34, false},
        {"online/game.png", 232, 24, false},
        {"online/picker.png", 340, 132, false},
        {"online/key.png", 30, 26, false},
        {"online/key_backspace.png", 62, 26, false},
        {"online/key_ok.png", 94, 26, false},
        // The focus highlight's corners and edges; the edges are stretched along their length.
        {"focus/corner_tl.png", 12, 12, false},
        {"focus/corner_tr.png", 12, 12, false},
        {"focus/corner_bl.png", 12, 12, false},
        {"focus/corner_br.png", 12, 12, false},
        {"focus/edge_top.png", 4, 12, false},
        {"focus/edge_bottom.png", 4, 12, false},
        {"focus/edge_left.png", 12, 4, false},
        {"focus/edge_right.png", 12, 4, false},
        {"health/health_bounds.png", 192, 15, false},
        {"health/health_red_tips.png", 5, 14, false},
        {"health/health_blue_tip.png", 5, 14, false},
        {"health/health_red_middle.png", 182, 14, false},
        {"health/health_blue_middle.png", 182, 14, false},
        {"options/optionsbutton.png", 30, 30, false},
        {"options/blurred_background_image.png", 480, 320, false},
        {"options/boundingbox.png", 480, 320, false},
        {"options/checkbox.png", 30, 30, false},
        {"options/tick.png", 30, 30, false},
        {"options/slider.png", 354, 12, false},
        {"options/knob.png", 24, 24, false},
        {"options/soundfx.png", 200, 28, false},
        {"options/bow_type.png", 130, 26, false},
        {"options/bow.png", 70, 26, false},
        {"options/crossbow.png", 110, 26, false},
        {"options/color.png", 120, 28, false},
        {"controls/board.png", 480, 320, false},
        {"controls/close.png", 37, 37, false},
        {"controls/mouse.png", 80, 46, false},
        {"controls/key.png", 17, 17, false},
        {"controls/key_wide.png", 26, 17, false},
        {"controls/key_wider.png", 34, 17, false},
        {"controls/key_space.png", 44, 17, false},
        {"controls/arrow_keys.png", 55, 36, false},
        {"controls/stick.png", 18, 18, false},
        {"controls/dpad.png", 18, 18, false},
        {"controls/shoulder.png", 24, 14, false},
        {"controls/trigger.png", 24, 17, false},
        {"controls/pill.png", 44, 15, false},
    };
    for (const char* layout : {"xbox", "playstation", "nintendo"})
        p.push_back({std::string("controls/pad_") + layout + ".png", 104, 64, false});
    for (const char* button : {"xbox_a", "xbox_b", "playstation_cross", "playstation_circle", "nintendo_a", "nintendo_b"})
        p.push_back({std::string("controls/") + button + ".png", 18, 18, false});
    for (const char* c : {"black", "blue", "brown", "green", "red"}) {
        p.push_back({std::string("options/") + c + "_off.png", 68, 38, false});
        p.push_back({std::string("options/") + c + "_on.png", 68, 38, false});
    }
    char name[64];
    for (const char* c : kResourceColours) {
        const std::string d = std::string("colors/") + c + "/";
        p.push_back({d + "body.png", 40, 112, true});
        p.push_back({d + "bow.png", 23, 103, true});
        p.push_back({d + "arrow.png", 61, 5, true});
        p.push_back({d + "non-rotated-arm.png", 30, 10, true});
        for (int n = 1; n <= 21; ++n) {
            if (n == 15) continue;  // the bow frames skip 15
            std::snprintf(name, sizeof name, "bow-%02d.png", n);
            p.push_back({d + name, 23, 103, true});
        }
        for (int n = 1; n <= 18; ++n) {
            std::snprintf(name, sizeof name, "crossbow%02d.png", n);
            p.push_back({d + name, 80, 15, true});
        }
    }
    return p;
}

std::vector<std::string> resourceSounds() {
    return {"AXE_SINGLE_AXE_H_HB010903", "BowAndArrow1_SS01_20_1", "light-wind-and-birds-loop",
            "Male_Death_Grunt01",        "VB01_22_03_Grunt_Winded", "Whoosh_Arrow_Feather.8"};
}

std::vector<platform::ResourceFile> resourceFiles() {
    std::vector<platform::ResourceFile> files;
    for (const ResourcePicture& p : resourcePictures())
        files.push_back({p.path, {static_cast<float>(p.width), static_cast<float>(p.height)}});
    // The extension goes after the whole id, so the dot in Whoosh_Arrow_Feather.8 stays and the
    // file is Whoosh_Arrow_Feather.8.aiff. A sound has no size to give.
    for (const std::string& id : resourceSounds()) files.push_back({id + ".aiff", {}});
    // The window's icon, one file at one size.
    files.push_back({"icon.png", {}});
    return files;
}
