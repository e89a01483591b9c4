// The engine's ONYX machine for the binding tests: made with every native
// and three of the tests' own (test.num, test.str, test.vec keep what a
// script hands them), our two script files compiled, freedoom2's MAP01
// started with one player, and the recorder in place of the GL.
#ifndef KRAG_TESTS_HUD_VM_HARNESS_H
#define KRAG_TESTS_HUD_VM_HARNESS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onyx/onyx.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/hud/vm_load.h"
#include "src/hud/vm_local.h"
#include "tests/hud/hud_harness.h"

namespace hud_test
{
struct script_results_s
{
    double num = 0;
    std::string str;
    double vec[3] = {};
};

inline script_results_s &Got()
{
    static script_results_s got;
    return got;
}

class vm_test : public recorded_test
{
protected:
    void SetUp() override
    {
        recorded_test::SetUp();
        if (IsSkipped())
            return;
        if (!ui_vm)
        {
            VM_InitOnyx();
            ui_vm->AddNativeFunction("test.num", [](onyx::vm_c *vm, int) { Got().num = *vm->AccessParam(0); });
            ui_vm->AddNativeFunction("test.str", [](onyx::vm_c *vm, int) { Got().str = vm->AccessParamString(0); });
            ui_vm->AddNativeFunction("test.vec", [](onyx::vm_c *vm, int) {
                const double *v = vm->AccessParam(0);
                for (int i = 0; i < 3; i++)
                    Got().vec[i] = v[i];
            });
            qsl_dir = std::string(KRAG_GAME_DIR) + "/vorn_qsl";
            for (const char *file : {"onyx_api.kc", "onyx_hud.kc"})
                VM_LoadOnyxFire((qsl_dir + "/" + file).c_str());
            Compile("module test\n{\n"
                    "    function num(x) = native\n"
                    "    function str(s : string) = native\n"
                    "    function vec(v : vector) = native\n"
                    "}\n");
        }
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        p = players[consoleplayer1];
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->mo, nullptr);
        ui_hud_who = ui_player_who = p;
        Rec() = recording_s();
    }

    // Compiles a text into the machine; a compile error stops the test
    // program (later texts would all fail).
    static void Compile(const std::string &text)
    {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        ASSERT_TRUE(ui_vm->CompileFile(buffer.data(), "test")) << text;
    }

    // Runs the statements as the body of a fresh function.
    static void Run(const std::string &body)
    {
        Compile("function run() =\n{\n" + body + "\n}\n");
        VM_CallFunction(ui_vm, "run");
    }
    static double Num(const std::string &expr)
    {
        Run("test.num(" + expr + ")");
        return Got().num;
    }
    static std::string Str(const std::string &expr)
    {
        Run("test.str(" + expr + ")");
        return Got().str;
    }

    // The names of the pictures asked for, in order.
    static std::vector<std::string> Pictures()
    {
        std::vector<std::string> names;
        for (const op_s &op : Rec().Of(OP_Texture))
            names.push_back(op.image->name);
        return names;
    }

    player_s *p = nullptr;
};
}

#endif
