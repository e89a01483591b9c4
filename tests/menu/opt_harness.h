// Fixtures of the option-page and net-game tests: the menus' world with the
// settings at their defaults and the option pages open, keys handed to the
// pages' responders, and the text a drawer wrote read back from the HUD's
// recording seam.
#ifndef KRAG_TESTS_MENU_OPT_HARNESS_H
#define KRAG_TESTS_MENU_OPT_HARNESS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qsl/fonts.h"
#include "qsl/language.h"
#include "qsl/sounds.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_font.h"
#include "src/menu/m_menu.h"
#include "src/engine/m_misc.h"
#include "src/menu/m_netgame.h"
#include "src/menu/m_option.h"
#include "tests/hud/hud_harness.h"
#include "tests/menu/menu_harness.h"
#include "tests/support/sound_record.h"

namespace opt_test
{
inline bool Opt(int key)
{
    event_t ev = { ev_keydown, key, 0 };
    return M_OptResponder(&ev, key);
}
inline bool Net(int key)
{
    event_t ev = { ev_keydown, key, 0 };
    return M_NetGameResponder(&ev, key);
}

inline const optrow_t &Row()
{
    const optpage_t *page = M_OptCurrentPage();
    return page->rows[page->current];
}

// Moves the cursor down to the row of that label on the page shown.
inline void GoTo(const std::string &label)
{
    for (int i = 0; i < 40 && Row().label != label; i++)
        Opt(175);
    ASSERT_EQ(std::string(Row().label), label);
}

// From the main options page, opens the page behind that row.
inline void OpenPage(const std::string &label)
{
    GoTo(label);
    Opt(13);
}

class opt_world : public menu_test::menu_world
{
protected:
    void SetUp() override
    {
        menu_world::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Start-up selects a language before the menus see any text.
        ASSERT_TRUE(language.Select("ENGLISH"));
        // Bindings such as the console key are 0 until the defaults are set.
        M_ResetDefaults(0);
        CON_ResetAllVars(true);
        gameskill = 2;
        currmap = nullptr;
        M_Options(0);
    }
    void TearDown() override
    {
        option_menuon = 0;
        netgame_menuon = 0;
        menu_world::TearDown();
    }

    // How many times the named sound was started as a menu sound since the
    // last call.
    int Played(const char *name)
    {
        sfx_s *sound = sfxdefs.GetEffect(name, true);
        int n = 0;
        for (const krag_test::sound_event_s &e : sounds->started)
            n += e.sound == sound && e.category == 0 && !e.origin;
        return n;
    }
    void ForgetSounds() { sounds->started.clear(); }

    // The text a drawer wrote with the VORN lettering, one string per line
    // (characters whose tops lie within 3 pixels), characters more than 2
    // pixels apart separated by a space. Letters are read in upper case,
    // as the font draws them.
    static std::vector<std::string> DrawnLines(void (*drawer)())
    {
        using namespace hud_test;
        std::map<const image_c *, char> glyphs;
        font_c *font = hu_fonts.Lookup(fontdefs.Lookup("VORN"));
        for (int c = 126; c >= 33; c--)
            if (const image_c *img = font->CharImage((char)c))
                glyphs[img] = (char)c;

        hud_gl = &recorder_gl;
        Rec() = recording_s();
        HUD_FrameSetup(0);
        drawer();
        hud_gl = &hud_real_gl;

        struct glyph_s
        {
            float left, right;
            char ch;
        };
        std::vector<std::vector<glyph_s>> rows;
        std::vector<float> tops;
        char pending = 0;
        for (const op_s &op : Rec().ops)
        {
            if (op.kind == OP_Texture)
            {
                auto it = glyphs.find(op.image);
                pending = it == glyphs.end() ? 0 : it->second;
                continue;
            }
            if (op.kind != OP_Quad || !pending)
                continue;
            float top = op.corners[2].y;
            size_t line = 0;
            while (line < tops.size() && std::fabs(tops[line] - top) > 3)
                line++;
            if (line == tops.size())
            {
                tops.push_back(top);
                rows.emplace_back();
            }
            rows[line].push_back({ op.corners[0].x, op.corners[1].x,
                                   (char)toupper((unsigned char)pending) });
            pending = 0;
        }

        std::vector<std::string> lines;
        for (std::vector<glyph_s> &row : rows)
        {
            std::stable_sort(row.begin(), row.end(),
                             [](const glyph_s &a, const glyph_s &b) { return a.left < b.left; });
            std::string text;
            for (size_t i = 0; i < row.size(); i++)
            {
                if (i > 0 && row[i].left - row[i - 1].right > 2)
                    text += ' ';
                text += row[i].ch;
            }
            lines.push_back(text);
        }
        return lines;
    }

    static bool Shows(const std::vector<std::string> &lines, std::string text)
    {
        for (char &c : text)
            c = (char)toupper((unsigned char)c);
        for (const std::string &line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    static std::string Joined(const std::vector<std::string> &lines)
    {
        std::string all;
        for (const std::string &line : lines)
            all += line + "|";
        return all;
    }

};
}

#endif
