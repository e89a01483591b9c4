// The base game's sound, music, sprite and weapon tables, the v1.2
// renumbering tables and which states each weapon and thing owns.
#include "deh_krag/tables.h"

namespace Deh_Krag
{
// Builds an unlinked sound: link 0, pitch and volume -1, and no new name.
#define SFX(name, sing, pri) {name, sing, pri, 0, -1, -1, nullptr}

// Row positions must match sound_e, because things refer to sounds by number. Sounds that share a
// nonzero singularity form a group: posit1, posit2, posit3 and posact all have 3, so reusing a
// number for a new sound puts it in that group. The chgun row is written out in full because it is
// the one linked sound, pointing at sfx_pistol with pitch 150 and volume 0.
sfxinfo_t S_sfx[NUMSFX_BEX] = {
    SFX("none", 0, 0),
    SFX("pistol", 0, 64), SFX("shotgn", 0, 64), SFX("sgcock", 0, 64), SFX("dshtgn", 0, 64),
    SFX("dbopn", 0, 64), SFX("dbcls", 0, 64), SFX("dbload", 0, 64), SFX("plasma", 0, 64),
    SFX("bfg", 0, 64), SFX("sawup", 2, 64), SFX("sawidl", 2, 118), SFX("sawful", 2, 64),
    SFX("sawhit", 2, 64), SFX("rlaunc", 0, 64), SFX("rxplod", 0, 70), SFX("firsht", 0, 70),
    SFX("firxpl", 0, 70), SFX("pstart", 18, 100), SFX("pstop", 18, 100),
    SFX("doropn", 0, 100), SFX("dorcls", 0, 100), SFX("stnmov", 18, 119),
    SFX("swtchn", 0, 78), SFX("swtchx", 0, 78), SFX("plpain", 0, 96), SFX("dmpain", 0, 96),
    SFX("popain", 0, 96), SFX("vipain", 0, 96), SFX("mnpain", 0, 96), SFX("pepain", 0, 96),
    SFX("slop", 0, 78), SFX("itemup", 20, 78), SFX("wpnup", 21, 78), SFX("oof", 0, 96),
    SFX("telept", 0, 32), SFX("posit1", 3, 98), SFX("posit2", 3, 98), SFX("posit3", 3, 98),
    SFX("bgsit1", 4, 98), SFX("bgsit2", 4, 98), SFX("sgtsit", 5, 98), SFX("cacsit", 6, 98),
    SFX("brssit", 7, 94), SFX("cybsit", 8, 92), SFX("spisit", 9, 90), SFX("bspsit", 10, 90),
    SFX("kntsit", 11, 90), SFX("vilsit", 12, 90), SFX("mansit", 13, 90), SFX("pesit", 14, 90),
    SFX("sklatk", 0, 70), SFX("sgtatk", 0, 70), SFX("skepch", 0, 70), SFX("vilatk", 0, 70),
    SFX("claw", 0, 70), SFX("skeswg", 0, 70), SFX("pldeth", 0, 32), SFX("pdiehi", 0, 32),
    SFX("podth1", 0, 70), SFX("podth2", 0, 70), SFX("podth3", 0, 70), SFX("bgdth1", 0, 70),
    SFX("bgdth2", 0, 70), SFX("sgtdth", 0, 70), SFX("cacdth", 0, 70), SFX("skldth", 0, 70),
    SFX("brsdth", 0, 32), SFX("cybdth", 0, 32), SFX("spidth", 0, 32), SFX("bspdth", 0, 32),
    SFX("vildth", 0, 32), SFX("kntdth", 0, 32), SFX("pedth", 0, 32), SFX("skedth", 0, 32),
    SFX("posact", 3, 120), SFX("bgact", 4, 120), SFX("dmact", 15, 120),
    SFX("bspact", 10, 100), SFX("bspwlk", 16, 100), SFX("vilact", 12, 100),
    SFX("noway", 0, 78), SFX("barexp", 0, 60), SFX("punch", 0, 64), SFX("hoof", 0, 70),
    SFX("metal", 0, 70), {"chgun", 0, 64, sfx_pistol, 150, 0, nullptr}, SFX("tink", 0, 60),
    SFX("bdopn", 0, 100), SFX("bdcls", 0, 100), SFX("itmbk", 0, 100), SFX("flame", 0, 32),
    SFX("flamst", 0, 32), SFX("getpow", 0, 60), SFX("bospit", 0, 70), SFX("boscub", 0, 70),
    SFX("bossit", 0, 70), SFX("bospn", 0, 70), SFX("bosdth", 0, 70), SFX("manatk", 0, 70),
    SFX("mandth", 0, 70), SFX("sssit", 0, 70), SFX("ssdth", 0, 70), SFX("wunkpn", 0, 70),
    SFX("wunkdt", 0, 70), SFX("skeact", 0, 70), SFX("skesit", 0, 70), SFX("skeatk", 0, 70),
    SFX("radio", 0, 60),
    SFX("dgsit", 0, 98), SFX("dgatk", 0, 70), SFX("dgact", 0, 120), SFX("dgdth", 0, 70),
    SFX("dgpain", 0, 96),
};

#undef SFX

// The row number and mus_num are two different numberings: e1m1 is row 1 with mus_num 33, while
// runnin is row 33 with mus_num 1. Converting between them needs a lookup, not arithmetic. The
// first and last rows have a null orig_name, so code that walks all 69 rows must test the name
// before using it.
musicinfo_t S_music[NUMMUSIC] = {
    {nullptr, 0, nullptr},
    {"e1m1", 33, nullptr}, {"e1m2", 34, nullptr}, {"e1m3", 35, nullptr},
    {"e1m4", 36, nullptr}, {"e1m5", 37, nullptr}, {"e1m6", 38, nullptr},
    {"e1m7", 39, nullptr}, {"e1m8", 40, nullptr}, {"e1m9", 41, nullptr},
    {"e2m1", 42, nullptr}, {"e2m2", 43, nullptr}, {"e2m3", 44, nullptr},
    {"e2m4", 45, nullptr}, {"e2m5", 46, nullptr}, {"e2m6", 47, nullptr},
    {"e2m7", 48, nullptr}, {"e2m8", 49, nullptr}, {"e2m9", 50, nullptr},
    {"e3m1", 51, nullptr}, {"e3m2", 52, nullptr}, {"e3m3", 53, nullptr},
    {"e3m4", 54, nullptr}, {"e3m5", 55, nullptr}, {"e3m6", 56, nullptr},
    {"e3m7", 57, nullptr}, {"e3m8", 58, nullptr}, {"e3m9", 59, nullptr},
    {"inter", 63, nullptr}, {"intro", 62, nullptr}, {"bunny", 67, nullptr},
    {"victor", 61, nullptr}, {"introa", 68, nullptr},
    {"runnin", 1, nullptr}, {"stalks", 2, nullptr}, {"countd", 3, nullptr},
    {"betwee", 4, nullptr}, {"vorn", 5, nullptr}, {"the_da", 6, nullptr},
    {"shawn", 7, nullptr}, {"ddtblu", 8, nullptr}, {"in_cit", 9, nullptr},
    {"dead", 10, nullptr}, {"stlks2", 11, nullptr}, {"theda2", 12, nullptr},
    {"vorn2", 13, nullptr}, {"ddtbl2", 14, nullptr}, {"runni2", 15, nullptr},
    {"dead2", 16, nullptr}, {"stlks3", 17, nullptr}, {"romero", 18, nullptr},
    {"shawn2", 19, nullptr}, {"messag", 20, nullptr}, {"count2", 21, nullptr},
    {"ddtbl3", 22, nullptr}, {"ampie", 23, nullptr}, {"theda3", 24, nullptr},
    {"adrian", 25, nullptr}, {"messg2", 26, nullptr}, {"romer2", 27, nullptr},
    {"tense", 28, nullptr}, {"shawn3", 29, nullptr}, {"openin", 30, nullptr},
    {"evil", 31, nullptr}, {"ultima", 32, nullptr},
    {"read_m", 60, nullptr}, {"dm2ttl", 65, nullptr}, {"dm2int", 64, nullptr},
    {nullptr, 0, nullptr},
};

// Pairs the built-in name with a null new_name, the state of a sprite that has not been renamed.
#define SP(name) {name, nullptr}

// Row positions must match sprite_e, since states store the sprite as a number. Leaving out or
// swapping an entry would shift the picture of each later sprite without a compile error.
spritename_t sprnames[NUMSPRITE_BEX] = {
    SP("TROO"), SP("SHTG"), SP("PUNG"), SP("PISG"), SP("PISF"), SP("SHTF"), SP("SHT2"),
    SP("CHGG"), SP("CHGF"), SP("MISG"), SP("MISF"), SP("SAWG"), SP("PLSG"), SP("PLSF"),
    SP("BFGG"), SP("BFGF"), SP("BLUD"), SP("PUFF"), SP("BAL1"), SP("BAL2"), SP("PLSS"),
    SP("PLSE"), SP("MISL"), SP("BFS1"), SP("BFE1"), SP("BFE2"), SP("TFOG"), SP("IFOG"),
    SP("PLAY"), SP("POSS"), SP("SPOS"), SP("VILE"), SP("FIRE"), SP("FATB"), SP("FBXP"),
    SP("SKEL"), SP("MANF"), SP("FATT"), SP("CPOS"), SP("SARG"), SP("HEAD"), SP("BAL7"),
    SP("BOSS"), SP("BOS2"), SP("SKUL"), SP("SPID"), SP("BSPI"), SP("APLS"), SP("APBX"),
    SP("CYBR"), SP("PAIN"), SP("SSWV"), SP("WUNK"), SP("BBRN"), SP("BOSF"), SP("ARM1"),
    SP("ARM2"), SP("BAR1"), SP("BEXP"), SP("FCAN"), SP("BON1"), SP("BON2"), SP("BKEY"),
    SP("RKEY"), SP("YKEY"), SP("BSKU"), SP("RSKU"), SP("YSKU"), SP("STIM"), SP("MEDI"),
    SP("SOUL"), SP("PINV"), SP("PSTR"), SP("PINS"), SP("MEGA"), SP("SUIT"), SP("PMAP"),
    SP("PVIS"), SP("CLIP"), SP("AMMO"), SP("ROCK"), SP("BROK"), SP("CELL"), SP("CELP"),
    SP("SHEL"), SP("SBOX"), SP("BPAK"), SP("BFUG"), SP("MGUN"), SP("CSAW"), SP("LAUN"),
    SP("PLAS"), SP("SHOT"), SP("SGN2"), SP("COLU"), SP("SMT2"), SP("GOR1"), SP("POL2"),
    SP("POL5"), SP("POL4"), SP("POL3"), SP("POL1"), SP("POL6"), SP("GOR2"), SP("GOR3"),
    SP("GOR4"), SP("GOR5"), SP("SMIT"), SP("COL1"), SP("COL2"), SP("COL3"), SP("COL4"),
    SP("CAND"), SP("CBRA"), SP("COL6"), SP("TRE1"), SP("TRE2"), SP("ELEC"), SP("CEYE"),
    SP("FSKU"), SP("COL5"), SP("TBLU"), SP("TGRN"), SP("TRED"), SP("SMBT"), SP("SMGT"),
    SP("SMRT"), SP("HDB1"), SP("HDB2"), SP("HDB3"), SP("HDB4"), SP("HDB5"), SP("HDB6"),
    SP("POB1"), SP("POB2"), SP("BRS1"), SP("TLMP"), SP("TLP2"),
    // The engine's empty sprite: written as NULL, never renamed by a patch
    // that names a real sprite.
    SP("NULL"),
    SP("DOGS"),
};

#undef SP

// Row positions are the weapon numbers used as owners in weapon_range. The state columns run up,
// down, ready, attack, flash, so the pistol raises in 12, lowers in 11 and waits in 10, all inside
// its range of 10 to 17. A flash state of 0 means no flash, as for the fist and chainsaw. The
// bind_key values repeat (fist and chainsaw share 1, the two shotguns share 3), but the priorities
// are distinct and run from 0 to 8, so a new weapon needs a priority of its own.
weaponinfo_t weapon_info[NUMWEAPONS] = {
    {"FIST", 5, 0, 1, 0, "f", 4, 3, 2, 5, 0},
    {"PISTOL", 0, 1, 2, 2, "fr", 12, 11, 10, 13, 17},
    {"SHOTGUN", 1, 1, 3, 3, nullptr, 20, 19, 18, 21, 30},
    {"CHAINGUN", 0, 1, 4, 5, "r", 51, 50, 49, 52, 55},
    {"ROCKET_LAUNCHER", 3, 1, 5, 7, "d", 59, 58, 57, 60, 63},
    {"PLASMA_RIFLE", 2, 1, 6, 6, nullptr, 76, 75, 74, 77, 79},
    {"BFG_9000", 2, 40, 7, 8, "d", 83, 82, 81, 84, 88},
    {"CHAINSAW", 5, 0, 1, 1, "bt", 70, 69, 67, 71, 0},
    {"SUPER_SHOTGUN", 1, 2, 3, 4, nullptr, 34, 33, 32, 35, 47},
};

// The order is not ascending, because v1.2 numbered the monsters differently: entry 8 gives 15,
// the baron, and entry 7 gives 18, the lost soul. Things with no v1.2 number are skipped, so entry
// 41 gives 61 and entry 42 gives 63, passing over the megasphere at 62. Going from a current
// number back to v1.2 therefore needs a search of the whole table, which may find nothing.
// External linkage for this const array comes from its extern declaration in tables.h.
const short thing12to166[103] = {
    0, 11, 1, 2, 12, 13, 14, 18, 15, 19, 21, 30, 31, 32, 16, 33, 34, 35, 37, 38, 39,
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
    63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 81, 82, 83, 84, 85, 86,
    87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
    106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
    122, 123, 124, 125, 126,
};

// Out of order in places: entry 19 gives 41 (BAL7) between 19 and 20, and entry 35 gives 26 (TFOG)
// after 49. Numbers such as 6 (SHT2) do not occur at all, so a reverse search can fail here as
// well.
const short sprite12to166[105] = {
    0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 41, 20, 21, 22,
    23, 24, 25, 28, 29, 30, 39, 40, 42, 44, 45, 49, 26, 55, 56, 57, 58, 60, 61, 62, 63,
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,
    86, 87, 88, 89, 90, 91, 92, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
    106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122,
    123, 124, 125, 126,
};

// Ascending, but with gaps: entry 3 gives 3 and entry 4 gives 8, because the super shotgun sounds
// 4 to 7 have no v1.2 number.
const short sound12to166[63] = {
    0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 51, 52, 55, 57,
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 75, 76, 77, 81, 82, 83, 84, 85, 86,
};

// Both arrays are zero until Tables::Startup has run, so an earlier lookup would give state 0 for
// any index and show no error.
short frame12to166[512];
short pointerToFrame[NUMPOINTERS_BEX];

// The second range {1, 1} gives state 1 to each of the seven weapons that have a flash state, so
// that state has several owners. The fist and chainsaw have no flash and hold -1 instead. Entries
// are not in weapon order (the chainsaw, 7, comes second), so find one by its owner field and not
// by index. The first ranges together cover states 2 to 89 without gap or overlap.
const owner_range_t weapon_range[] = {
    {0, 2, 9, -1, -1}, {7, 67, 73, -1, -1}, {1, 10, 17, 1, 1}, {2, 18, 31, 1, 1},
    {3, 49, 56, 1, 1}, {4, 57, 66, 1, 1}, {5, 74, 80, 1, 1}, {6, 81, 89, 1, 1},
    {8, 32, 48, 1, 1},
};
// Other files see the array without its size and cannot use sizeof on it, so the count is worked
// out here and follows the table when rows are added.
const int weapon_range_count = sizeof(weapon_range) / sizeof(weapon_range[0]);

// An owner with a single range; the -1 pair marks the second as unused.
#define R(t, a, b) {t, a, b, -1, -1}

// Ranges can overlap, so a state may have more than one owner. The demon and spectre share 475 to
// 501, the dead player (112) uses state 164 from inside the player's 149 to 173, and each stealth
// monster repeats its base monster's range. Thing 33 alone has two ranges, 114 and 127 to 129,
// because the states between them belong to 35 and 42. Entries are not sorted by owner, and a
// thing may have none, as with 27, which has no states. If a monster's states move, its stealth
// entry must move with it.
const owner_range_t thing_range[] = {
    R(0, 149, 173), R(1, 174, 206), R(2, 207, 240), R(3, 241, 280), R(5, 321, 356),
    R(7, 311, 315), R(8, 362, 405), R(10, 406, 441), R(11, 442, 474), R(12, 475, 501),
    R(13, 475, 501), R(14, 502, 521), R(15, 527, 555), R(17, 556, 584), R(18, 585, 600),
    R(19, 601, 631), R(20, 632, 666), R(21, 674, 700), R(22, 701, 725), R(23, 726, 762),
    R(24, 763, 777), R(25, 778, 783), R(26, 784, 786), R(30, 806, 812), R(37, 93, 96),
    R(38, 90, 92), R(39, 130, 141), R(40, 142, 148), R(41, 130, 141), R(43, 802, 803),
    R(44, 804, 805), R(45, 816, 821), R(46, 822, 827), R(47, 828, 829), R(48, 830, 831),
    R(49, 832, 833), R(50, 838, 839), R(51, 836, 837), R(52, 834, 835), R(53, 840, 840),
    R(54, 841, 841), R(55, 842, 847), R(56, 848, 851), R(57, 852, 852), R(58, 853, 856),
    R(59, 861, 861), R(60, 862, 867), R(61, 868, 869), R(62, 857, 860),
    R(63, 870, 870), R(64, 871, 871), R(65, 872, 872), R(66, 873, 873), R(67, 874, 874),
    R(68, 875, 875), R(69, 876, 876), R(70, 877, 877), R(71, 878, 878), R(72, 879, 879),
    R(73, 880, 880), R(74, 881, 881), R(75, 882, 882), R(76, 883, 883), R(77, 884, 884),
    R(78, 885, 885),
    R(79, 959, 962), R(80, 963, 966), R(81, 886, 886), R(82, 907, 907), R(83, 908, 908),
    R(84, 909, 909), R(85, 910, 910), R(86, 913, 913), R(87, 924, 925), R(88, 917, 920),
    R(89, 921, 923), R(90, 914, 914), R(91, 926, 929), R(92, 930, 933), R(93, 934, 937),
    R(94, 938, 941), R(95, 942, 945), R(96, 946, 949), R(97, 906, 906), R(98, 916, 916),
    R(99, 911, 911), R(100, 912, 912), R(101, 888, 891), R(110, 888, 891),
    R(102, 902, 902), R(103, 903, 903), R(104, 904, 904), R(105, 905, 905),
    R(106, 902, 902), R(107, 904, 904), R(108, 903, 903), R(109, 905, 905),
    R(111, 515, 515), R(112, 164, 164), R(113, 193, 193), R(114, 495, 495),
    R(115, 600, 600), R(116, 461, 461), R(117, 226, 226), R(118, 173, 173),
    R(119, 173, 173), R(120, 894, 894), R(121, 895, 895), R(122, 896, 896),
    R(123, 897, 898), R(124, 899, 899), R(125, 900, 901), R(126, 915, 915),
    R(127, 813, 815),
    R(128, 950, 950), R(129, 951, 951), R(130, 952, 952), R(131, 953, 953),
    R(132, 954, 954), R(133, 955, 955), R(134, 956, 956), R(135, 957, 957),
    R(136, 958, 958),
    R(4, 281, 310), R(6, 316, 320), R(9, 357, 361), R(16, 522, 526), R(28, 787, 798),
    R(31, 97, 101), R(32, 102, 106), R(36, 667, 673), {33, 114, 114, 127, 129},
    R(34, 107, 113), R(35, 115, 122), R(42, 123, 126), R(137, 967, 967),
    R(138, 967, 967), R(139, 972, 998),
    R(140, 632, 666), R(141, 241, 280), R(142, 527, 555), R(143, 502, 521),
    R(144, 406, 441), R(145, 475, 501), R(146, 556, 584), R(147, 442, 474),
    R(148, 362, 405), R(149, 321, 356), R(150, 207, 240), R(151, 174, 206),
};
const int thing_range_count = sizeof(thing_range) / sizeof(thing_range[0]);

#undef R

namespace Tables
{
// v1.2 frame runs: first v1.2 frame, last, first state they map to.
static const short frame12_runs[][3] = {
    {0, 31, 0}, {32, 89, 49}, {90, 94, 522}, {95, 117, 107}, {118, 171, 149},
    {172, 200, 207}, {201, 228, 442}, {229, 249, 475}, {250, 263, 502},
    {264, 285, 527}, {286, 332, 585}, {333, 359, 674}, {360, 371, 130},
    {372, 382, 802}, {383, 423, 816}, {424, 447, 861}, {448, 511, 886},
};

// Call this before either derived table is read and while states still holds its built-in values,
// because the pointer list is taken from the actions found there at this moment. Running it again
// on the built-in states gives the same result.
void Startup()
{
    // Has its own once-only guard, so repeated calls to Startup do not copy the rows again.
    FillStealthRows();

    // Within a run the distance from its start is kept: v1.2 frame 100 lies in {95, 117, 107} and
    // becomes 107 + 100 - 95 = 112. The runs follow one another from 0 to 511, so each entry is
    // set exactly once; a changed run must keep that cover and stay inside the 512 entries.
    for (const auto &run : frame12_runs)
        for (int f = run[0]; f <= run[1]; f++)
            frame12to166[f] = (short)(run[2] + f - run[0]);

    // The code pointers address, in state order, every built-in state that
    // has an action; the teleport fog's first state is left out as the
    // patch formats number them.
    int count = 0;
    // The position in the result is the pointer number a patch uses, so skipping or adding one
    // state shifts all later pointers. That is why state 130 has to be excluded by number although
    // it has an action. State 0 is never considered, the count test keeps writes inside the array,
    // and entries left over would stay 0.
    for (int s = 1; s < NUMSTATES_BEX && count < NUMPOINTERS_BEX; s++)
        if (states[s].action != A_NULL && s != 130)
            pointerToFrame[count++] = (short)s;
}
}
}
