// The engine's main routine: the order of start-up, the table of start-up
// steps with its weighted progress bar, the initial state and the flags the
// command line sets for other modules.
#include "src/engine/e_main.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "plib/plib.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/main.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_input.h"
#include "src/engine/e_loop.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_splash.h"
#include "src/hud/hu_stuff.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/engine/m_argv.h"
#include "src/menu/m_cheat.h"
#include "src/menu/m_menu.h"
#include "src/engine/m_misc.h"
#include "src/engine/n_network.h"
#include "src/play/p_setup.h"
#include "src/play/p_switch.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_modes.h"
#include "src/render/r_progress.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/save/sv_main.h"
#include "src/render/v_colour.h"
#include "src/hud/vm_load.h"
#include "src/render/w_anim.h"
#include "src/render/r_model.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "src/render/w_texture.h"
#include "src/engine/w_wad.h"
#include "src/engine/z_zone.h"

// Brings the engine from process entry to the main loop and shuts the base library down when that
// loop ends. E_Main prepares memory and the argument list, and Startup then layers defaults,
// stored settings and command-line switches into globals that other modules read. With the display
// up, E_RunStartupTable walks startcode, and each step may report inner progress through
// E_LocalProgress, which s_progress turns into one percentage. InitialState then queues a saved
// game or a new game, or sets up the title, and E_MainLoop carries it on from there.
bool singletics = false;
bool splitscreen_mode = false;

std::string win32_exe_path;

// Starts active because E_MainLoop ticks just while APP_ACTIVE is set; the loop ends once APP_QUIT
// is set.
int app_state = APP_ACTIVE;

// Read at start-up into strict_errors, lax_errors and no_warnings.
cvar_c qsl_strict;
cvar_c qsl_lax;
cvar_c qsl_quiet;

// The frame-rate cap of the main loop; 0 draws as often as tics allow.
cvar_c r_maxfps;

extern cvar_c g_aggression;
extern cvar_c m_language;

static constexpr int ENGINE_VERSION = 204;
static const char *const VERSION_TEXT = "v2.0.4 ~Final~";

static constexpr int MAX_BOTS = 15;
// Highest skill as stored, counted from 0; the command line counts from 1, so the user types 1 to
// 5.
static constexpr int MAX_SKILL = 4;

// The bar's state: the last percentage drawn, the weight done, the current
// step's weight, the total weight, and the progress inside the step.
class startup_progress_c
{
public:
    void Clear()
    {
        last_percent = -1;
        weight_done = weight_current = weight_total = 0;
        local_done = local_total = 0;
    }

    // Opens a new step: `done` is the weight finished before it, `span` its own weight. The caller
    // must keep done + span within total, or the range assertion in recomputePercent fails.
    // Setting the local part to 0 of 1 puts the bar at the step's start and keeps the divisor
    // above zero.
    void Global(int done, int span, int total)
    {
        weight_done = done;
        weight_current = span;
        weight_total = total;
        local_done = 0;
        local_total = 1;
        recomputePercent();
    }

    void Local(int done, int total)
    {
        // A step may report more than it planned, or plan nothing at all.
        if (total < 1)
            total = 1;
        // Clamping to 0..total keeps the bar inside the current step's span, however the step
        // counts its work.
        if (done < 0)
            done = 0;
        if (done > total)
            done = total;
        local_done = done;
        local_total = total;
        recomputePercent();
    }

    int LastPercent() const { return last_percent; }

    void (*drawer)(int, int) = RGL_DrawProgress;

private:
    // -1 matches no real percentage, so the first result, even 0, is drawn.
    int last_percent = -1;
    int weight_done = 0;
    int weight_current = 0;
    int weight_total = 0;
    int local_done = 0;
    int local_total = 0;

    // Adds the finished weight to the current step's share and scales by the total. For W_ReadQSL
    // in startcode, 28 of 106 is done and the span is 20: at its start 2800 / 106 gives 26, and
    // halfway (2800 + 1000) / 106 gives 35. Both callers set local_total to at least 1 first,
    // which the division relies on.
    void recomputePercent()
    {
        int total = weight_total > 0 ? weight_total : 1;
        // The product is formed in 64 bits because a step may count in large units: 30,000,000
        // times 2000 would overflow an int.
        long long inner = (long long)local_done * (100LL * weight_current) / local_total;
        int pp = (int)((100LL * weight_done + inner) / total);
        SYS_ASSERT(0 <= pp && pp <= 100);
        // Steps may report far more often than the percentage moves, so an unchanged value costs
        // no redraw.
        if (pp != last_percent)
        {
            last_percent = pp;
            drawer(pp, -1);
        }
    }
};

static startup_progress_c s_progress;

// Taken while the program's statics are set up, before its entry runs.
static const std::chrono::steady_clock::time_point launch_time = std::chrono::steady_clock::now();

void E_LogStartupStep(const char *step)
{
    // The steady clock does not follow changes to the system time, so the logged intervals stay
    // true if the clock is set during start-up.
    const auto since = std::chrono::steady_clock::now() - launch_time;
    I_Debugf("Start-up: %s at %lld ms\n", step,
             (long long)std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void E_ProgressMessage(const char *text)
{
    I_Printf("%s", text);
}

void E_LocalProgress(int done, int total)
{
    s_progress.Local(done, total);
}

void E_GlobalProgress(int done, int span, int total)
{
    s_progress.Global(done, span, total);
}

void E_SetProgressDrawer(void (*drawer)(int, int))
{
    // Null restores the standard drawer, so the pointer can be called without a test.
    s_progress.drawer = drawer ? drawer : RGL_DrawProgress;
}

// The builder's texts for reading and writing a file carry no line end.
void E_NodeMessage(const char *text)
{
    size_t length = strlen(text);
    // The length is tested first because an empty text has no last character to look at; it counts
    // as unended and gets a line end.
    bool ended = length > 0 && text[length - 1] == '\n';
    I_Printf("LOADING, PLEASE WAIT.%s%s", text, ended ? "" : "\n");
}

void E_NodeProgress(int percent)
{
    // The overall bar stays at its last drawn percentage while the node builder's own figure moves
    // in the second argument, where ordinary steps pass -1.
    RGL_DrawProgress(s_progress.LastPercent(), percent);
}

void E_Idle()
{
    // Queues releases instead of wiping the key state, so the responders get to see each held key
    // go up.
    E_ReleaseAllKeys();
}

static void InitQSL()
{
    I_Debugf("- Initialising QSL\n");
    QSL_Init(ENGINE_VERSION);
}

// Without -turbo the scale is 100, with a bare -turbo at the end of the line it is 200, and a
// given number is held to 10..400, so 1000 becomes 400. The speeds are set in every case.
static void CheckTurbo()
{
    int scale = 100;
    int p = M_CheckParm("-turbo");
    if (p)
    {
        scale = 200;
        if (p + 1 < M_GetArgCount())
        {
            scale = atoi(M_GetArgument(p + 1));
            if (scale < 10)
                scale = 10;
            if (scale > 400)
                scale = 400;
        }
        CON_MessageLDF("TurboScale", "%i", scale);
    }
    E_SetTurboScale(scale);
}

// A language from the command line replaces the stored setting, and -lang is preferred to
// -language. If the name is unknown, the language already selected is kept, or the first one is
// taken when there is none.
static void SetLanguage()
{
    const char *want = M_GetParm("-lang");
    if (!want)
        want = M_GetParm("-language");
    if (want)
        m_language = want;

    if (language.Select(m_language.str))
        return;

    I_Warning("Invalid language: '%s'\n", m_language.str);
    if (!language.GetName(-1) && !language.Select(0))
        I_Error("Unable to select any language!");
    // Writes back the language really in use, so the setting no longer holds the rejected name.
    m_language = language.GetName(-1);
}

static void ShowNotice()
{
    CON_MessageColor(0x40C0FF);
    // The notice goes through "%s" so that a percent sign in the language text is not read as a
    // format. It is looked up in the selected language, which is why this step follows SetLanguage
    // in the table.
    I_Printf("%s", language["Notice"]);
}

// The rows run from top to bottom and the order carries dependencies, so move a row with care.
// Weights are relative shares of the bar, not percentages; they add up to 106 here. The row with a
// null step ends both walks over the table, so it must stay last.
const startup_step_s startcode[] = {
    { 1, InitQSL, "InitQSL" },
    { 1, IdentifyVersion, "IdentifyVersion" },
    { 1, AddCommandLineFiles, "AddCommandLineFiles" },
    { 1, CheckTurbo, "CheckTurbo" },
    { 1, RAD_Init, "RAD_Init" },
    { 4, W_InitMultipleFiles, "W_InitMultipleFiles" },
    { 1, V_InitPalette, "V_InitPalette" },
    { 2, HU_Init, "HU_Init" },
    { 3, W_InitFlats, "W_InitFlats" },
    { 10, W_InitTextures, "W_InitTextures" },
    { 1, CON_Start, "CON_Start" },
    { 1, SpecialWadVerify, "SpecialWadVerify" },
    { 1, M_InitMiscConVars, "M_InitMiscConVars" },
    { 20, W_ReadQSL, "W_ReadQSL" },
    { 1, QSL_CleanUp, "QSL_CleanUp" },
    { 1, SetLanguage, "SetLanguage" },
    { 1, ShowNotice, "ShowNotice" },
    { 1, SV_MainInit, "SV_MainInit" },
    { 10, W_ImageCreateUser, "W_ImageCreateUser" },
    { 20, W_InitSprites, "W_InitSprites" },
    { 3, W_ProcessTX_HI, "W_ProcessTX_HI" },
    { 1, W_InitModels, "W_InitModels" },
    { 1, M_Init, "M_Init" },
    { 3, R_Init, "R_Init" },
    { 1, P_Init, "P_Init" },
    { 1, P_MapInit, "P_MapInit" },
    { 1, P_InitSwitchList, "P_InitSwitchList" },
    { 1, W_InitPicAnims, "W_InitPicAnims" },
    { 1, S_Init, "S_Init" },
    { 1, N_InitNetwork, "N_InitNetwork" },
    { 1, M_CheatInit, "M_CheatInit" },
    { 1, VM_InitOnyx, "VM_InitOnyx" },
    { 8, VM_LoadScripts, "VM_LoadScripts" },
    { 0, nullptr, nullptr },
};

void E_RunStartupTable(const startup_step_s *rows)
{
    // The bar is drawn once at 0 before anything starts.
    E_GlobalProgress(0, 0, 1);

    // The total has to be known before the first step runs, hence a separate pass over the rows.
    int total = 0;
    for (const startup_step_s *row = rows; row->step; row++)
        total += row->weight;

    int done = 0;
    for (const startup_step_s *row = rows; row->step; row++)
    {
        // Set before the step is called, so that progress it reports lands in its own span.
        E_GlobalProgress(done, row->weight, total);
        E_LogStartupStep(row->name);
        row->step();
        // Checked between steps, because the main loop's own check is not running yet.
        I_CheckQuitSignal();
        done += row->weight;
    }

    // The last step's start puts the bar at 98 of 106, which is 92; this call fills it even if
    // that step reports nothing.
    E_GlobalProgress(100, 0, 100);
    E_LogStartupStep("table done");
}

// Accepts an optional sign followed by a digit and looks no further, so "640x480" passes and atoi
// reads 640, while a following switch such as "-height" fails. Null and empty text are not
// numbers.
static bool IsNumber(const char *text)
{
    if (!text || !*text)
        return false;
    if (*text == '-' || *text == '+')
        text++;
    return isdigit((unsigned char)*text) != 0;
}

// The argument after `name` when it is a number.
static const char *NumberAfter(const char *name)
{
    const char *value = M_GetParm(name);
    return IsNumber(value) ? value : nullptr;
}

static void ApplyVideoOptions();
static void ApplyGameOptions();

void E_ApplyCommandLineOptions()
{
    ApplyVideoOptions();
    ApplyGameOptions();
}

static void ApplyVideoOptions()
{
    const char *value;
    if ((value = NumberAfter("-width")))
        SCREENWIDTH = atoi(value);
    if ((value = NumberAfter("-height")))
        SCREENHEIGHT = atoi(value);

    // Read after -width and -height, so -res wins when both are given. It needs two numbers after
    // it; otherwise the size stays as it was.
    int p = M_CheckParm("-res");
    if (p && p + 2 < M_GetArgCount() && IsNumber(M_GetArgument(p + 1)) &&
        IsNumber(M_GetArgument(p + 2)))
    {
        SCREENWIDTH = atoi(M_GetArgument(p + 1));
        SCREENHEIGHT = atoi(M_GetArgument(p + 2));
    }

    if ((value = NumberAfter("-bpp")))
    {
        int n = atoi(value);
        // Values up to 4 are taken as bytes per pixel: 2 becomes 16 and 4 becomes 32, while 24
        // stays 24. The limits below also apply to a depth that came from the stored settings.
        SCREENBITS = (n <= 4) ? 8 * n : n;
    }
    if (SCREENBITS < 15)
        SCREENBITS = 15;
    if (SCREENBITS > 32)
        SCREENBITS = 32;

    // Full screen wins when both are given.
    M_CheckBooleanParm("windowed", &FULLSCREEN, true);
    M_CheckBooleanParm("fullscreen", &FULLSCREEN, false);
}

struct boolean_switch_s
{
    const char *name;
    bool *flag;
    // Set when the flag means the opposite of the switch's name, as with "sound" and nosound.
    bool inverted;
};

static const boolean_switch_s boolean_switches[] = {
    { "rotatemap", &rotatemap, false },
    { "sound", &nosound, true },
    { "music", &nomusic, true },
    { "itemrespawn", &global_flags.itemrespawn, false },
    { "mlook", &global_flags.mlook, false },
    { "monsters", &global_flags.no_monsters, true },
    { "fast", &global_flags.fastparm, false },
    { "extras", &global_flags.extra, false },
    { "shadows", &global_flags.shadows, false },
    { "halos", &global_flags.halos, false },
    { "kick", &global_flags.weaponkick, false },
    { "singletics", &singletics, false },
    { "true3d", &global_flags.true3dgameplay, false },
    { "blood", &global_flags.blood, false },
    { "cheats", &global_flags.cheats, false },
    { "jumping", &global_flags.jumping, false },
    { "crouching", &global_flags.crouching, false },
    { "weaponswitch", &global_flags.weaponswitch, false },
};

static void ApplyGameOptions()
{
    int p = M_CheckParm("-spritekludge");
    if (p)
    {
        if (IsNumber(M_GetArgument(p + 1)))
            sprite_kludge = atoi(M_GetArgument(p + 1));
        // A bare -spritekludge, or one given 0, still turns the setting on; a nonzero value
        // already present is kept.
        if (sprite_kludge == 0)
            sprite_kludge = 1;
    }

    const char *value = NumberAfter("-screenshot");
    if (value)
    {
        // DrawFrame asserts single tics while periodic screenshots are on. The switch table below
        // can clear this again, which is why it is checked once more afterwards.
        singletics = true;
        screenshot_rate = atoi(value);
    }

    for (const boolean_switch_s &sw : boolean_switches)
        M_CheckBooleanParm(sw.name, sw.flag, sw.inverted);

    // Periodic screenshots need one tic per frame, whatever else was asked.
    if (screenshot_rate > 0 && !singletics)
    {
        I_Warning("-screenshot needs single tics: -nosingletics ignored\n");
        singletics = true;
    }

    if (M_CheckParm("-infight"))
        g_aggression = 1;

    if (M_CheckParm("-dlights"))
        use_dlights = 1;
    else if (M_CheckParm("-nodlights"))
        use_dlights = 0;

    if (M_CheckParm("-kcompat"))
        global_flags.kcompat = true;

    // The switches can turn respawning on but not off, and are looked at just when the defaults
    // have not done so already.
    if (!global_flags.respawn)
    {
        if (M_CheckParm("-newnmrespawn"))
        {
            global_flags.respawn = true;
            global_flags.resurrect_respawn = true;
        }
        else if (M_CheckParm("-respawn"))
            global_flags.respawn = true;
    }

    M_CheckBooleanCVar("strict", &qsl_strict, false);
    M_CheckBooleanCVar("lax", &qsl_lax, false);
    M_CheckBooleanCVar("warn", &qsl_quiet, true);

    // Plain copies taken after the switches have changed the variables; later changes to the
    // variables do not reach these flags by themselves.
    strict_errors = qsl_strict.d != 0;
    lax_errors = qsl_lax.d != 0;
    no_warnings = qsl_quiet.d != 0;
}

// Turns the switches into a request without starting anything; InitialState acts on it. A saved
// game takes precedence and returns at once, so bots, level, skill and split screen are then not
// read.
initial_request_s E_ReadInitialState()
{
    if (M_CheckParm("-playdemo") || M_CheckParm("-timedemo") || M_CheckParm("-record"))
        I_Error("Demos are no longer supported\n");

    initial_request_s req;

    const char *value = M_GetParm("-loadgame");
    if (value)
    {
        req.kind = INIT_LOADGAME;
        req.load_slot = atoi(value);
        return req;
    }

    if ((value = M_GetParm("-bots")))
    {
        req.bots = atoi(value);
        if (req.bots < 0 || req.bots > MAX_BOTS)
        {
            int clamped = req.bots < 0 ? 0 : MAX_BOTS;
            I_Warning("-bots %d is outside 0..%d: using %d\n", req.bots, MAX_BOTS, clamped);
            req.bots = clamped;
        }
    }

    bool warp = false;
    // A bare -warp still asks for a new game; the map name stays empty and StartNewGame uses "1".
    if (M_CheckParm("-warp"))
    {
        warp = true;
        if ((value = M_GetParm("-warp")))
            req.map_name = value;
    }

    bool skill_given = false;
    if (M_CheckParm("-skill"))
    {
        skill_given = true;
        if ((value = M_GetParm("-skill")))
        {
            // Converts to the stored count from 0: "-skill 4" gives 3. "-skill 9" gives 8, is cut
            // to 4, and the warning reports it as 5 in the user's terms.
            req.skill = atoi(value) - 1;
            if (req.skill < 0 || req.skill > MAX_SKILL)
            {
                int clamped = req.skill < 0 ? 0 : MAX_SKILL;
                I_Warning("-skill %s is outside 1..%d: using %d\n", value, MAX_SKILL + 1,
                          clamped + 1);
                req.skill = clamped;
            }
        }
    }

    int p = M_CheckParm("-deathmatch");
    if (p)
    {
        int mode = atoi(M_GetArgument(p + 1));
        // A following switch or a zero reads as 0 and becomes mode 1, so a bare -deathmatch before
        // another option works.
        req.deathmatch = mode > 0 ? mode : 1;
    }
    else if (M_CheckParm("-altdeath"))
        req.deathmatch = 2;

    req.splitscreen = M_CheckParm("-splitscreen") != 0;

    // Just a level or a skill starts a game; -bots or -deathmatch alone still leads to the title
    // screen.
    if (warp || skill_given)
        req.kind = INIT_NEWGAME;
    return req;
}

static void StartNewGame(const initial_request_s &req)
{
    newgame_params_c params;
    params.skill = req.skill;
    params.game_mode = req.deathmatch;

    const char *name = req.map_name.empty() ? "1" : req.map_name.c_str();
    params.map = G_LookupMap(name);
    if (!params.map)
        I_Error("-warp: no such level '%s'\n", name);

    SYS_ASSERT(G_MapExists(params.map));
    SYS_ASSERT(params.map->episode);

    params.random_state = I_PureRandom();

    if (splitscreen_mode)
        params.Splitscreen();
    else
        params.SinglePlayer(req.bots);

    // The game is queued, not started here; the tick carries out deferred actions before it draws.
    G_DeferredNewGame(params);
}

static void InitialState()
{
    I_Debugf("- Setting up Initial State...\n");

    initial_request_s req = E_ReadInitialState();
    // Must precede the switch, since StartNewGame reads splitscreen_mode to choose the players; in
    // split screen the bot count is not used.
    if (req.splitscreen)
        splitscreen_mode = true;

    switch (req.kind)
    {
    case INIT_LOADGAME:
        G_DeferredLoadGame(req.load_slot);
        break;
    case INIT_NEWGAME:
        StartNewGame(req);
        break;
    default:
        I_Debugf("- Startup: showing title screen.\n");
        E_StartTitle();
        break;
    }
}

static void OpenLogFiles()
{
    if (!M_CheckParm("-nolog"))
    {
        std::string path = M_ComposeFileName(home_dir.c_str(), "KRAG2.log");
        logfile = fopen(path.c_str(), "w");
        if (!logfile)
            I_Error("[E_Startup] Unable to create log file %s: %s\n", path.c_str(),
                    strerror(errno));
    }

    // Opened even with -nolog, which affects just the main log. Both files are truncated at each
    // start, and both paths need home_dir, so InitDirectories runs first.
    std::string path = M_ComposeFileName(home_dir.c_str(), "debug.txt");
    debugfile = fopen(path.c_str(), "w");
    if (!debugfile)
        I_Error("[E_Startup] Unable to create debugfile %s: %s\n", path.c_str(), strerror(errno));
}

static void WriteHeaders()
{
    char timebuf[100];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(timebuf, 99, "%I:%M %p on %d/%b/%Y", &local);

    I_Logf("[Log file created at %s]\n\n", timebuf);
    I_Debugf("[Debug file created at %s]\n\n", timebuf);

    I_Printf("KRAG2 %s (built %s)\n", VERSION_TEXT, __DATE__);
    I_Printf("A 3D engine for the data of VORN, published with its source.\n");
    I_Printf("Report problems to the project's issue tracker.\n");
    I_Printf("Executable path: '%s'\n", win32_exe_path.c_str());
}

// Later sources override earlier ones: built-in defaults, then stored settings, then console
// variables from the arguments, then the switches. Changing that order would let a stored setting
// undo the command line.
static void Startup()
{
    if (M_CheckParm("-version"))
        I_Error("\nKRAG version is 2.0.4 ~Final~\n");

    // Must come before the switches are applied, since they write into global_flags and this copy
    // would erase them.
    global_flags = default_gameflags;

    InitDirectories();
    OpenLogFiles();
    E_LogStartupStep("log files open");

    CON_InitConsole();
    CON_ResetAllVars(false);

    WriteHeaders();

    M_DebugDumpArgs();
    M_LoadDefaults();
    CON_HandleProgramArgs();

    E_ApplyCommandLineOptions();

    W_InitImages();
    I_Debugf("- System startup begun.\n");
    E_LogStartupStep("I_SystemStartup");
    I_SystemStartup();
    R_DumpResList();
    I_Debugf("- Changing Resolution...\n");
    E_LogStartupStep("R_InitialResolution");
    // Follows the command-line options because they may have changed the screen size, depth and
    // full-screen flag.
    R_InitialResolution();
    E_LogStartupStep("RGL_Init");
    RGL_Init();
    R_SoftInitResolution();
    I_Debugf("- System startup done.\n");

    if (M_CheckParm("-showsplash"))
        E_SplashScreen();

    I_PutTitle("KRAG2 v2.0.4 ~Final~");

    // Runs after RGL_Init because its first act is to draw the progress bar.
    E_RunStartupTable(startcode);

    InitialState();
    E_LogStartupStep("initial state set");
}

void E_Main(int argc, const char *const *argv)
{
    plib::Init();
    Z_Init();
    // Has to precede Startup, which looks up switches from its first line on.
    M_InitArguments(argc, argv);

    try
    {
        Startup();

        CON_MessageColor(0xFFFF00);
        I_Printf("KRAG2 %s system ready.\n", VERSION_TEXT);
        I_Debugf("- Entering game loop...\n");
        E_LogStartupStep("main loop");

        E_MainLoop();
    }
    catch (...)
    {
        // Catches exceptions of every type from start-up and from the whole main loop, so none
        // leaves E_Main unreported.
        I_Error("Unexpected internal failure occurred!\n");
    }

    plib::Shutdown();
}
