// Sprite renames, the language strings and cheat codes a patch replaces, and
// the "QSLLANG" lump. The base game's texts are not held: each row keeps the
// length and a 64-bit FNV-1a checksum of its built-in English text, which is
// enough to recognise an old text exactly (length -1: not recognised).
#include "deh_krag/text.h"

#include "deh_krag/patch.h"
#include "deh_krag/sounds.h"
#include "deh_krag/storage.h"
#include "deh_krag/system.h"
#include "deh_krag/wad.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Deh_Krag
{
namespace TextStr
{
// Collects the texts a patch replaces so that they can be written out as language entries. A row
// ties together the ways a patch can point at one text: its old wording (orig_len with orig_hash),
// a BEX key, or a number in a binary patch. ReplaceString, ReplaceBexString and
// ReplaceBinaryString each search by one of these and store the result in new_text through
// SetNewText; ConvertLDF later writes the rows that have one. The table is shared state that lasts
// until Startup or ForgetWritten clears it, so one of them has to run between two separate
// conversions.
struct langinfo_t
{
    // Counted as TextKey counts, with a CR LF pair as one character. It also sets the length limit
    // for a replacement, which is orig_len + 4 when the row is found by old text or by number.
    int orig_len;
    // Means nothing when orig_len is -1; those rows hold 0 here and MatchesBuiltIn rejects them
    // before comparing it.
    uint64_t orig_hash;
    // The key written to the lump. It need not be unique: three rows share "Notice", and each of
    // them that has a replacement writes its own entry under that key.
    const char *ldf_name;
    // Compared without regard to case by ReplaceBexString. For a row with neither a checksum nor a
    // number, such as "HUSTR_E4M1", this is the one way to reach it.
    const char *bex_name;
    // Position of the text in a binary patch, or -1 when the row has none. Because many rows hold
    // -1, it is a marker and not a value to search for.
    int v166_index;
    // Owned by the row and released with free(). Null means the patch left this text alone, and
    // ConvertLDF then writes nothing for it.
    char *new_text;
};

// The searches stop at the first row that fits, and ConvertLDF writes entries in table order, so
// moving rows changes the order of the output. A new row needs its length and checksum worked out
// the way TextKey does it, or -1 and 0 if the old text is not to be recognised.
static langinfo_t lang_list[] = {
    {15, 0xecd6098530d5f61eULL, "AutoMapFollowOff", "AMSTR_FOLLOWOFF", 409, nullptr},
    {14, 0x5ff4557601e0c3c4ULL, "AutoMapFollowOn", "AMSTR_FOLLOWON", 408, nullptr},
    {8, 0xddb6e08dbe274580ULL, "AutoMapGridOff", "AMSTR_GRIDOFF", 411, nullptr},
    {7, 0x42d29c868151f25eULL, "AutoMapGridOn", "AMSTR_GRIDON", 410, nullptr},
    {11, 0xdcaf1217a313febbULL, "AutoMapMarkedSpot", "AMSTR_MARKEDSPOT", 412, nullptr},
    {17, 0xfa4615ae24f51776ULL, "AutoMapMarksClear", "AMSTR_MARKSCLEARED", 414, nullptr},
    {21, 0x1839663806fecbe2ULL, "DevelopmentMode", "D_DEVSTR", 197, nullptr},
    {-1, 0, "PressToQuit", "DOSY", -1, nullptr},
    {10, 0x7022c97d61a20e6eULL, "EmptySlot", "EMPTYSTRING", 300, nullptr},
    {53, 0xe4aa3bd671d00a91ULL, "EndGameCheck", "ENDGAME", 328, nullptr},
    {20, 0xcd5f9fb4d285b3ebULL, "GammaOff", "GAMMALVL0", -1, nullptr},
    {24, 0xd10bb70a6cc02d4fULL, "GammaLevelOne", "GAMMALVL1", -1, nullptr},
    {24, 0xd10bb80a6cc02f02ULL, "GammaLevelTwo", "GAMMALVL2", -1, nullptr},
    {24, 0xd10bb90a6cc030b5ULL, "GammaLevelThree", "GAMMALVL3", -1, nullptr},
    {24, 0xd10bb20a6cc024d0ULL, "GammaLevelFour", "GAMMALVL4", -1, nullptr},
    {11, 0xbd82ed4b6795d53eULL, "GameSaved", "GGSAVED", 285, nullptr},
    {25, 0xa791dcfb247c52b9ULL, "GotArmourHelmet", "GOTARMBONUS", 428, nullptr},
    {20, 0x09378a9b3f55be5cULL, "GotArmour", "GOTARMOR", 425, nullptr},
    {34, 0xad842a0ec304b07aULL, "GotBackpack", "GOTBACKPACK", 454, nullptr},
    {8, 0x0bd147503383c0a4ULL, "GotBerserk", "GOTBERSERK", 441, nullptr},
    {30, 0x2ded9e268a2ffbc4ULL, "GotBFG", "GOTBFG9000", 455, nullptr},
    {25, 0xc9699646ebe43934ULL, "GotBlueCard", "GOTBLUECARD", 431, nullptr},
    {27, 0xe451c37be4dd3381ULL, "GotBlueSkull", "GOTBLUESKUL", 434, nullptr},
    {30, 0x8bc77a54c2f8be50ULL, "GotCellPack", "GOTCELLBOX", 451, nullptr},
    {25, 0x6071655436a39b8dULL, "GotCell", "GOTCELL", 450, nullptr},
    {21, 0x2c7c04d620371bb5ULL, "GotChainGun", "GOTCHAINGUN", 456, nullptr},
    {28, 0xf2d2d65c40128c48ULL, "GotChainSaw", "GOTCHAINSAW", 457, nullptr},
    {27, 0x2701f8b2fe92b64eULL, "GotClipBox", "GOTCLIPBOX", 447, nullptr},
    {17, 0x7a1d000e7d9caaf1ULL, "GotClip", "GOTCLIP", 446, nullptr},
    {25, 0x839ca54ec64b7724ULL, "GotHealthPotion", "GOTHTHBONUS", 427, nullptr},
    {20, 0xa6d568c54330f299ULL, "GotInvis", "GOTINVIS", 442, nullptr},
    {16, 0xb92d63d4c9645f67ULL, "GotInvulner", "GOTINVUL", 440, nullptr},
    {28, 0x771357f4ecf17690ULL, "GotRocketLauncher", "GOTLAUNCHER", 458, nullptr},
    {17, 0xbbadf247750f6aa3ULL, "GotMap", "GOTMAP", 444, nullptr},
    {20, 0x48ba9d40cb6569bcULL, "GotMedi", "GOTMEDIKIT", 439, nullptr},
    {41, 0xa263634eaf0a6414ULL, "GotMediNeed", "GOTMEDINEED", 438, nullptr},
    {24, 0xda0a9ac56f50a0dfULL, "GotMegaArmour", "GOTMEGA", 426, nullptr},
    {11, 0x014fe92cb853c8bdULL, "GotMega", "GOTMSPHERE", 430, nullptr},
    {23, 0x7247d8fca10995a6ULL, "GotPlasmaGun", "GOTPLASMA", 459, nullptr},
    {24, 0x24ab05c48bf00a3bULL, "GotRedCard", "GOTREDCARD", 433, nullptr},
    {26, 0x69bb0449ee1e9e92ULL, "GotRedSkull", "GOTREDSKULL", 436, nullptr},
    {27, 0xeda862ad179c63e6ULL, "GotRocketBox", "GOTROCKBOX", 449, nullptr},
    {19, 0x269460dddb48a33fULL, "GotRocket", "GOTROCKET", 448, nullptr},
    {34, 0x98ed3b433abfcf24ULL, "GotShellBox", "GOTSHELLBOX", 453, nullptr},
    {27, 0xfd0448826401caebULL, "GotShells", "GOTSHELLS", 452, nullptr},
    {26, 0x48e0c6f27252382fULL, "GotDoubleBarrel", "GOTSHOTGUN2", 461, nullptr},
    {20, 0x139b2dc7dc943096ULL, "GotShotgun", "GOTSHOTGUN", 460, nullptr},
    {21, 0xc25832141ec4c953ULL, "GotStim", "GOTSTIM", 437, nullptr},
    {24, 0xefe0726e0ed1e998ULL, "GotSuit", "GOTSUIT", 443, nullptr},
    {12, 0x95c6aec428351713ULL, "GotSoul", "GOTSUPER", 429, nullptr},
    {25, 0x5849b1e43ff7122aULL, "GotVisor", "GOTVISOR", 445, nullptr},
    {27, 0xdc53d63cff0b72f4ULL, "GotYellowCard", "GOTYELWCARD", 432, nullptr},
    {29, 0xc421fef73ac3a7c1ULL, "GotYellowSkull", "GOTYELWSKUL", 435, nullptr},
    {-1, 0, "DefaultCHATMACRO0", "HUSTR_CHATMACRO0", 374, nullptr},
    {23, 0x8b4fd8445fb01d8aULL, "DefaultCHATMACRO1", "HUSTR_CHATMACRO1", 376, nullptr},
    {7, 0xf8d523cce93af7d0ULL, "DefaultCHATMACRO2", "HUSTR_CHATMACRO2", 378, nullptr},
    {25, 0x06da6c2c0ecdbad6ULL, "DefaultCHATMACRO3", "HUSTR_CHATMACRO3", 380, nullptr},
    {5, 0x644fa5acf31077c1ULL, "DefaultCHATMACRO4", "HUSTR_CHATMACRO4", 382, nullptr},
    {9, 0x739963daf9ddbf65ULL, "DefaultCHATMACRO5", "HUSTR_CHATMACRO5", 384, nullptr},
    {21, 0x184069c3b2c6ed6dULL, "DefaultCHATMACRO6", "HUSTR_CHATMACRO6", 386, nullptr},
    {10, 0x4f453e56db4b5604ULL, "DefaultCHATMACRO7", "HUSTR_CHATMACRO7", 388, nullptr},
    {21, 0x3cd191c908e07e7bULL, "DefaultCHATMACRO8", "HUSTR_CHATMACRO8", 390, nullptr},
    {-1, 0, "DefaultCHATMACRO9", "HUSTR_CHATMACRO9", 392, nullptr},
    {14, 0xc69f97b304f12958ULL, "Sent", "HUSTR_MESSAGESENT", -1, nullptr},
    {16, 0xbc1d8665aac073e5ULL, "UnsentMsg", "HUSTR_MSGU", 686, nullptr},
    {7, 0xd4f3cac94cb60ffdULL, "Player3Name", "HUSTR_PLRBROWN", 623, nullptr},
    {7, 0xca01ff970a320576ULL, "Player1Name", "HUSTR_PLRGREEN", 621, nullptr},
    {8, 0x5bc8db80debbe9d9ULL, "Player2Name", "HUSTR_PLRINDIGO", 622, nullptr},
    {5, 0xb69160549c4b39d6ULL, "Player4Name", "HUSTR_PLRRED", 624, nullptr},
    {22, 0x23fee1f2de2e2ab8ULL, "TALKTOSELF1", "HUSTR_TALKTOSELF1", 687, nullptr},
    {12, 0xa458507816d932ecULL, "TALKTOSELF2", "HUSTR_TALKTOSELF2", 688, nullptr},
    {18, 0xf6876340fcf33cb1ULL, "TALKTOSELF3", "HUSTR_TALKTOSELF3", 689, nullptr},
    {17, 0xb0307841ae954c7fULL, "TALKTOSELF4", "HUSTR_TALKTOSELF4", 690, nullptr},
    {17, 0x161a7fd12c44d38bULL, "TALKTOSELF5", "HUSTR_TALKTOSELF5", 691, nullptr},
    {52, 0x30f8fdb4014af908ULL, "NoLoadInNetGame", "LOADNET", 305, nullptr},
    {12, 0xe875565e349a857cULL, "MessagesOff", "MSGOFF", 325, nullptr},
    {11, 0x8903a6c13f175c6aULL, "MessagesOn", "MSGON", 326, nullptr},
    {38, 0xa47e5145c6c88982ULL, "EndNetGame", "NETEND", 327, nullptr},
    {65, 0xb7ef32e9d4b1781aULL, "NewNetGame", "NEWGAME", 320, nullptr},
    {71, 0xe7eba0d17d911c50ULL, "NightmareCheck", "NIGHTMARE", 322, nullptr},
    {37, 0xd010a07e83916f81ULL, "NeedBlueForDoor", "PD_BLUEK", 419, nullptr},
    {43, 0xf063d25105115ebfULL, "NeedBlueForObject", "PD_BLUEO", 416, nullptr},
    {36, 0x82b0f60f3da601b8ULL, "NeedRedForDoor", "PD_REDK", 421, nullptr},
    {42, 0x77787d8ce324f882ULL, "NeedRedForObject", "PD_REDO", 417, nullptr},
    {39, 0xd650fc45580ced1dULL, "NeedYellowForDoor", "PD_YELLOWK", 420, nullptr},
    {45, 0xa1674d7a43fedfa3ULL, "NeedYellowForObject", "PD_YELLOWO", 418, nullptr},
    {12, 0x243cc71a12251c06ULL, "PressKey", "PRESSKEY", -1, nullptr},
    {13, 0x345257b6a2fde2e0ULL, "PressYorN", "PRESSYN", -1, nullptr},
    {51, 0x413af1182fdc358fULL, "NoQLoadInNetGame", "QLOADNET", 310, nullptr},
    {61, 0x047941630847f79dULL, "QuickLoad", "QLPROMPT", 312, nullptr},
    {-1, 0, "NoQuickSaveSlot", "QSAVESPOT", 311, nullptr},
    {52, 0xebfb178a40780b5dULL, "QuickSaveOver", "QSPROMPT", 309, nullptr},
    {-1, 0, "SaveWhenNotPlaying", "SAVEDEAD", 308, nullptr},
    {45, 0xa488ba7cfa36c580ULL, "BEHOLDNote", "STSTR_BEHOLD", 585, nullptr},
    {16, 0x00c2ae033bb81664ULL, "BEHOLDUsed", "STSTR_BEHOLDX", 584, nullptr},
    {21, 0x5334bd16cc1d88c0ULL, "ChoppersNote", "STSTR_CHOPPERS", 586, nullptr},
    {17, 0x2af349f059d07c16ULL, "LevelChange", "STSTR_CLEV", 588, nullptr},
    {23, 0xe3059e99e29d1eb3ULL, "GodModeOFF", "STSTR_DQDOFF", 578, nullptr},
    {22, 0x16ab46a2315de1cfULL, "GodModeON", "STSTR_DQDON", 577, nullptr},
    {20, 0xdd8c1742513afc31ULL, "AmmoAdded", "STSTR_FAADDED", 579, nullptr},
    {21, 0x096429189fae8831ULL, "VeryHappyAmmo", "STSTR_KFAADDED", 580, nullptr},
    {12, 0xaf00a8d42960a74cULL, "MusChange", "STSTR_MUS", 581, nullptr},
    {20, 0xa75ef11bda6409feULL, "ClipOFF", "STSTR_NCOFF", 583, nullptr},
    {19, 0x21f41ac663f5b0e4ULL, "ClipON", "STSTR_NCON", 582, nullptr},
    {20, 0xd132c4d169fd77a6ULL, "ImpossibleChange", "STSTR_NOMUS", -1, nullptr},
    {12, 0xb6b0d527888d6370ULL, "E1M1Desc", "HUSTR_E1M1", 625, nullptr},
    {19, 0x136271e33aa697d9ULL, "E1M2Desc", "HUSTR_E1M2", 626, nullptr},
    {20, 0xe7904bab068d9e1dULL, "E1M3Desc", "HUSTR_E1M3", 627, nullptr},
    {21, 0x2405a6d0ae8a83bcULL, "E1M4Desc", "HUSTR_E1M4", 628, nullptr},
    {16, 0x642d57656e23456fULL, "E1M5Desc", "HUSTR_E1M5", 629, nullptr},
    {24, 0xacf494d44b65772eULL, "E1M6Desc", "HUSTR_E1M6", 630, nullptr},
    {22, 0x84ccadc15bc4c814ULL, "E1M7Desc", "HUSTR_E1M7", 631, nullptr},
    {20, 0x5909105298849f3eULL, "E1M8Desc", "HUSTR_E1M8", 632, nullptr},
    {19, 0xa3b42fb577987ee5ULL, "E1M9Desc", "HUSTR_E1M9", 633, nullptr},
    {20, 0x60c94ea5f73d0928ULL, "E2M1Desc", "HUSTR_E2M1", 634, nullptr},
    {22, 0xe5a9fad9491d06baULL, "E2M2Desc", "HUSTR_E2M2", 635, nullptr},
    {14, 0xdd54b20907135d34ULL, "E2M3Desc", "HUSTR_E2M3", 636, nullptr},
    {16, 0xe0f1561bf95e39e1ULL, "E2M4Desc", "HUSTR_E2M4", 637, nullptr},
    {20, 0x30e82a00bd5165d4ULL, "E2M5Desc", "HUSTR_E2M5", 638, nullptr},
    {25, 0x5ad0c61a9437e87aULL, "E2M6Desc", "HUSTR_E2M6", 639, nullptr},
    {19, 0xa934bd2b3aacf1ebULL, "E2M7Desc", "HUSTR_E2M7", 640, nullptr},
    {20, 0x227a38b008c4fab7ULL, "E2M8Desc", "HUSTR_E2M8", 641, nullptr},
    {25, 0x442c32e64b20ce34ULL, "E2M9Desc", "HUSTR_E2M9", 642, nullptr},
    {15, 0x82d4cfc4c01230e7ULL, "E3M1Desc", "HUSTR_E3M1", 643, nullptr},
    {23, 0x7319d6ca65b385c5ULL, "E3M2Desc", "HUSTR_E3M2", 644, nullptr},
    {17, 0xabbf19463f35b892ULL, "E3M3Desc", "HUSTR_E3M3", 645, nullptr},
    {19, 0xafeb1ceab882f5b5ULL, "E3M4Desc", "HUSTR_E3M4", 646, nullptr},
    {22, 0xbb7f4ecdffee4e48ULL, "E3M5Desc", "HUSTR_E3M5", 647, nullptr},
    {16, 0x7646ce897ceb9667ULL, "E3M6Desc", "HUSTR_E3M6", 648, nullptr},
    {11, 0xaa8c442224fcee44ULL, "E3M7Desc", "HUSTR_E3M7", 649, nullptr},
    {9, 0xc50caab55306753aULL, "E3M8Desc", "HUSTR_E3M8", 650, nullptr},
    {13, 0xdd5611ecaf7ac103ULL, "E3M9Desc", "HUSTR_E3M9", 651, nullptr},
    {-1, 0, "E4M1Desc", "HUSTR_E4M1", -1, nullptr},
    {-1, 0, "E4M2Desc", "HUSTR_E4M2", -1, nullptr},
    {-1, 0, "E4M3Desc", "HUSTR_E4M3", -1, nullptr},
    {-1, 0, "E4M4Desc", "HUSTR_E4M4", -1, nullptr},
    {-1, 0, "E4M5Desc", "HUSTR_E4M5", -1, nullptr},
    {-1, 0, "E4M6Desc", "HUSTR_E4M6", -1, nullptr},
    {-1, 0, "E4M7Desc", "HUSTR_E4M7", -1, nullptr},
    {-1, 0, "E4M8Desc", "HUSTR_E4M8", -1, nullptr},
    {-1, 0, "E4M9Desc", "HUSTR_E4M9", -1, nullptr},
    {440, 0xb83c808c71de2652ULL, "Episode1Text", "E1TEXT", 111, nullptr},
    {466, 0x734d5b4f359480efULL, "Episode2Text", "E2TEXT", 112, nullptr},
    {492, 0x9a43650217f57c16ULL, "Episode3Text", "E3TEXT", 113, nullptr},
    {503, 0x3e2ca3c4ff481ad3ULL, "Episode4Text", "E4TEXT", -1, nullptr},
    {17, 0x6df9a0039befdb8bULL, "Map01Desc", "HUSTR_1", 653, nullptr},
    {19, 0x9867aeef7102d3f3ULL, "Map02Desc", "HUSTR_2", 654, nullptr},
    {20, 0x6c1303062cde33eeULL, "Map03Desc", "HUSTR_3", 655, nullptr},
    {18, 0xa9d656d704ca05beULL, "Map04Desc", "HUSTR_4", 656, nullptr},
    {26, 0x96592294fcb234feULL, "Map05Desc", "HUSTR_5", 657, nullptr},
    {20, 0x11a085218f249a14ULL, "Map06Desc", "HUSTR_6", 658, nullptr},
    {20, 0x7dbdfc208008824aULL, "Map07Desc", "HUSTR_7", 659, nullptr},
    {25, 0xa0f2342f2d89d606ULL, "Map08Desc", "HUSTR_8", 660, nullptr},
    {16, 0x41e3d38a99df727eULL, "Map09Desc", "HUSTR_9", 661, nullptr},
    {24, 0x017c700f2d71aa0cULL, "Map10Desc", "HUSTR_10", 662, nullptr},
    {29, 0x82bb8739397b2c96ULL, "Map11Desc", "HUSTR_11", 663, nullptr},
    {21, 0xee2ea11ede74d2f7ULL, "Map12Desc", "HUSTR_12", 664, nullptr},
    {18, 0xbc66642606163d31ULL, "Map13Desc", "HUSTR_13", 665, nullptr},
    {25, 0x7926eb95a6f52163ULL, "Map14Desc", "HUSTR_14", 666, nullptr},
    {25, 0x4ed466abfcb2bf66ULL, "Map15Desc", "HUSTR_15", 667, nullptr},
    {17, 0x696dc2c4581e26f0ULL, "Map16Desc", "HUSTR_16", 668, nullptr},
    {19, 0xaf221ef45f546a74ULL, "Map17Desc", "HUSTR_17", 669, nullptr},
    {23, 0x96a6b454804e46c8ULL, "Map18Desc", "HUSTR_18", 670, nullptr},
    {21, 0x505b33d3cc882da2ULL, "Map19Desc", "HUSTR_19", 671, nullptr},
    {17, 0xccfdbdc1ff55705eULL, "Map20Desc", "HUSTR_20", 672, nullptr},
    {17, 0x713fbf05995e1ec5ULL, "Map21Desc", "HUSTR_21", 673, nullptr},
    {23, 0x14bc2acbb65776a7ULL, "Map22Desc", "HUSTR_22", 674, nullptr},
    {24, 0x24bd37a24d495542ULL, "Map23Desc", "HUSTR_23", 675, nullptr},
    {19, 0xb6f864c80667a2ccULL, "Map24Desc", "HUSTR_24", 676, nullptr},
    {20, 0x4a09e6182789058aULL, "Map25Desc", "HUSTR_25", 677, nullptr},
    {29, 0x24afb2f00cd1daccULL, "Map26Desc", "HUSTR_26", 678, nullptr},
    {23, 0x600f21d0d200f391ULL, "Map27Desc", "HUSTR_27", 679, nullptr},
    {26, 0x0bf29231ff1d6a73ULL, "Map28Desc", "HUSTR_28", 680, nullptr},
    {24, 0x3b6bb9a5b0b3eaa9ULL, "Map29Desc", "HUSTR_29", 681, nullptr},
    {21, 0x9206a32237908b76ULL, "Map30Desc", "HUSTR_30", 682, nullptr},
    {21, 0x4942319398c22adbULL, "Map31Desc", "HUSTR_31", 683, nullptr},
    {16, 0x60b76e576745848bULL, "Map32Desc", "HUSTR_32", 684, nullptr},
    {405, 0x98b1ac961132d4d2ULL, "Level7Text", "C1TEXT", 114, nullptr},
    {617, 0x90a58c542cd5074aULL, "Level12Text", "C2TEXT", 115, nullptr},
    {312, 0xc3edd7cc498cfa88ULL, "Level21Text", "C3TEXT", 116, nullptr},
    {494, 0x8c5ae8193660c10aULL, "EndGameText", "C4TEXT", 117, nullptr},
    {164, 0x8be056abfae43c22ULL, "Level31Text", "C5TEXT", 118, nullptr},
    {92, 0xba4f28140a3fdaeaULL, "Level32Text", "C6TEXT", 119, nullptr},
    {-1, 0, "Set2Map01Desc", "THUSTR_1", -1, nullptr},
    {-1, 0, "Set2Map02Desc", "THUSTR_2", -1, nullptr},
    {-1, 0, "Set2Map03Desc", "THUSTR_3", -1, nullptr},
    {-1, 0, "Set2Map04Desc", "THUSTR_4", -1, nullptr},
    {-1, 0, "Set2Map05Desc", "THUSTR_5", -1, nullptr},
    {-1, 0, "Set2Map06Desc", "THUSTR_6", -1, nullptr},
    {-1, 0, "Set2Map07Desc", "THUSTR_7", -1, nullptr},
    {-1, 0, "Set2Map08Desc", "THUSTR_8", -1, nullptr},
    {-1, 0, "Set2Map09Desc", "THUSTR_9", -1, nullptr},
    {-1, 0, "Set2Map10Desc", "THUSTR_10", -1, nullptr},
    {-1, 0, "Set2Map11Desc", "THUSTR_11", -1, nullptr},
    {-1, 0, "Set2Map12Desc", "THUSTR_12", -1, nullptr},
    {-1, 0, "Set2Map13Desc", "THUSTR_13", -1, nullptr},
    {-1, 0, "Set2Map14Desc", "THUSTR_14", -1, nullptr},
    {-1, 0, "Set2Map15Desc", "THUSTR_15", -1, nullptr},
    {-1, 0, "Set2Map16Desc", "THUSTR_16", -1, nullptr},
    {-1, 0, "Set2Map17Desc", "THUSTR_17", -1, nullptr},
    {-1, 0, "Set2Map18Desc", "THUSTR_18", -1, nullptr},
    {-1, 0, "Set2Map19Desc", "THUSTR_19", -1, nullptr},
    {-1, 0, "Set2Map20Desc", "THUSTR_20", -1, nullptr},
    {-1, 0, "Set2Map21Desc", "THUSTR_21", -1, nullptr},
    {-1, 0, "Set2Map22Desc", "THUSTR_22", -1, nullptr},
    {-1, 0, "Set2Map23Desc", "THUSTR_23", -1, nullptr},
    {-1, 0, "Set2Map24Desc", "THUSTR_24", -1, nullptr},
    {-1, 0, "Set2Map25Desc", "THUSTR_25", -1, nullptr},
    {-1, 0, "Set2Map26Desc", "THUSTR_26", -1, nullptr},
    {-1, 0, "Set2Map27Desc", "THUSTR_27", -1, nullptr},
    {-1, 0, "Set2Map28Desc", "THUSTR_28", -1, nullptr},
    {-1, 0, "Set2Map29Desc", "THUSTR_29", -1, nullptr},
    {-1, 0, "Set2Map30Desc", "THUSTR_30", -1, nullptr},
    {-1, 0, "Set2Map31Desc", "THUSTR_31", -1, nullptr},
    {-1, 0, "Set2Map32Desc", "THUSTR_32", -1, nullptr},
    {389, 0x9c01a484acaa70aeULL, "Set2Level7Text", "T1TEXT", -1, nullptr},
    {310, 0x01431a64b4ecb392ULL, "Set2Level12Text", "T2TEXT", -1, nullptr},
    {309, 0xa2179e2b49478fc2ULL, "Set2Level21Text", "T3TEXT", -1, nullptr},
    {385, 0x58f826c73ffd79f6ULL, "Set2EndGameText", "T4TEXT", -1, nullptr},
    {173, 0x806fade86e9fbc78ULL, "Set2Level31Text", "T5TEXT", -1, nullptr},
    {353, 0x10a42a5d6188268bULL, "Set2Level32Text", "T6TEXT", -1, nullptr},
    {-1, 0, "Set3Map01Desc", "PHUSTR_1", -1, nullptr},
    {-1, 0, "Set3Map02Desc", "PHUSTR_2", -1, nullptr},
    {-1, 0, "Set3Map03Desc", "PHUSTR_3", -1, nullptr},
    {-1, 0, "Set3Map04Desc", "PHUSTR_4", -1, nullptr},
    {-1, 0, "Set3Map05Desc", "PHUSTR_5", -1, nullptr},
    {-1, 0, "Set3Map06Desc", "PHUSTR_6", -1, nullptr},
    {-1, 0, "Set3Map07Desc", "PHUSTR_7", -1, nullptr},
    {-1, 0, "Set3Map08Desc", "PHUSTR_8", -1, nullptr},
    {-1, 0, "Set3Map09Desc", "PHUSTR_9", -1, nullptr},
    {-1, 0, "Set3Map10Desc", "PHUSTR_10", -1, nullptr},
    {-1, 0, "Set3Map11Desc", "PHUSTR_11", -1, nullptr},
    {-1, 0, "Set3Map12Desc", "PHUSTR_12", -1, nullptr},
    {-1, 0, "Set3Map13Desc", "PHUSTR_13", -1, nullptr},
    {-1, 0, "Set3Map14Desc", "PHUSTR_14", -1, nullptr},
    {-1, 0, "Set3Map15Desc", "PHUSTR_15", -1, nullptr},
    {-1, 0, "Set3Map16Desc", "PHUSTR_16", -1, nullptr},
    {-1, 0, "Set3Map17Desc", "PHUSTR_17", -1, nullptr},
    {-1, 0, "Set3Map18Desc", "PHUSTR_18", -1, nullptr},
    {-1, 0, "Set3Map19Desc", "PHUSTR_19", -1, nullptr},
    {-1, 0, "Set3Map20Desc", "PHUSTR_20", -1, nullptr},
    {-1, 0, "Set3Map21Desc", "PHUSTR_21", -1, nullptr},
    {-1, 0, "Set3Map22Desc", "PHUSTR_22", -1, nullptr},
    {-1, 0, "Set3Map23Desc", "PHUSTR_23", -1, nullptr},
    {-1, 0, "Set3Map24Desc", "PHUSTR_24", -1, nullptr},
    {-1, 0, "Set3Map25Desc", "PHUSTR_25", -1, nullptr},
    {-1, 0, "Set3Map26Desc", "PHUSTR_26", -1, nullptr},
    {-1, 0, "Set3Map27Desc", "PHUSTR_27", -1, nullptr},
    {-1, 0, "Set3Map28Desc", "PHUSTR_28", -1, nullptr},
    {-1, 0, "Set3Map29Desc", "PHUSTR_29", -1, nullptr},
    {-1, 0, "Set3Map30Desc", "PHUSTR_30", -1, nullptr},
    {-1, 0, "Set3Map31Desc", "PHUSTR_31", -1, nullptr},
    {-1, 0, "Set3Map32Desc", "PHUSTR_32", -1, nullptr},
    {433, 0x7ee9db40adc3bc8cULL, "Set3Level7Text", "P1TEXT", -1, nullptr},
    {193, 0xf3a27d13a3aedea1ULL, "Set3Level12Text", "P2TEXT", -1, nullptr},
    {328, 0xa72efb7beed48a89ULL, "Set3Level21Text", "P3TEXT", -1, nullptr},
    {460, 0xfefc2d0da62688c5ULL, "Set3EndGameText", "P4TEXT", -1, nullptr},
    {159, 0xab8862a2aafd1413ULL, "Set3Level31Text", "P5TEXT", -1, nullptr},
    {106, 0x9184ee91b1add0e2ULL, "Set3Level32Text", "P6TEXT", -1, nullptr},
    {-1, 0, "Commercial", "X_COMMERC", 233, nullptr},
    {-1, 0, "Registered", "X_REGIST", 230, nullptr},
    {81, 0xdd06a2055f8f11c9ULL, "Title1", "X_TITLE1", -1, nullptr},
    {-1, 0, "Title2", "X_TITLE2", 194, nullptr},
    {80, 0x04206456e444329eULL, "Title3", "X_TITLE3", 195, nullptr},
    {415, 0xa96f29a6b77d7001ULL, "Notice", "X_MODIFIED", 229, nullptr},
    {281, 0xb85b07ed66c31a5dULL, "Notice", "X_NODIST1", 231, nullptr},
    {265, 0x4939505ef1902e94ULL, "Notice", "X_NODIST2", 234, nullptr},
    {-1, 0, "CDRom", "D_CDROM", 199, nullptr},
    {11, 0x207b99ecf54a0406ULL, "DetailHigh", "DETAILHI", 330, nullptr},
    {10, 0xe86eca17da41d622ULL, "DetailLow", "DETAILLO", 331, nullptr},
    {46, 0x40fbfa17751e399eULL, "QuitMsg", "QUITMSG", -1, nullptr},
    {91, 0xf17da87b89f49075ULL, "Shareware", "SWSTRING", 323, nullptr},
    {9, 0x49ae66ee3ea2f9c1ULL, "ZombiemanName", "CC_ZOMBIE", 129, nullptr},
    {11, 0x72ed55cf9a02410aULL, "ShotgunGuyName", "CC_SHOTGUN", 130, nullptr},
    {17, 0xcb04b03539674534ULL, "HeavyWeaponDudeName", "CC_HEAVY", 131, nullptr},
    {3, 0x4138fd19c92e9321ULL, "ImpName", "CC_IMP", 132, nullptr},
    {5, 0x043c6ed0fdeb1108ULL, "DemonName", "CC_DEMON", 133, nullptr},
    {9, 0xef647768ae4bbc72ULL, "LostSoulName", "CC_LOST", 134, nullptr},
    {9, 0xf99db031e425e752ULL, "CacodemonName", "CC_CACO", 135, nullptr},
    {11, 0x301cf12ab6f25323ULL, "HellKnightName", "CC_HELL", 136, nullptr},
    {13, 0x0047f7ac1fa83343ULL, "BaronOfHellName", "CC_BARON", 137, nullptr},
    {11, 0x1023296c8f32d33aULL, "ArachnotronName", "CC_ARACH", 138, nullptr},
    {14, 0xfe34ad313f6e34d4ULL, "PainElementalName", "CC_PAIN", 139, nullptr},
    {8, 0x965eacfc4a4e83faULL, "RevenantName", "CC_REVEN", 140, nullptr},
    {8, 0x6cb3b26f788fb993ULL, "MancubusName", "CC_MANCU", 141, nullptr},
    {9, 0x5249836c325e650aULL, "ArchVileName", "CC_ARCH", 142, nullptr},
    {21, 0xc387c26f289f6d99ULL, "SpiderMastermindName", "CC_SPIDER", 143, nullptr},
    {14, 0xa5543d99d0831de8ULL, "CyberdemonName", "CC_CYBER", 144, nullptr},
    {8, 0xd40731f00331f8f7ULL, "OurHeroName", "CC_HERO", 145, nullptr},
};

// Taken from the table itself, so adding or removing a row needs no other change. The cast keeps
// the loops that count with an int free of signed and unsigned comparisons.
static constexpr int NUMLANGS = (int)(sizeof(lang_list) / sizeof(lang_list[0]));

// A cheat is found by deh_name alone, the field name a patch uses, and written under ldf_name.
// Unlike the language rows there is no checksum, because a patch names the cheat instead of
// quoting its old code.
struct cheatinfo_t
{
    // Only its length matters here: AlterCheat uses it as the upper limit for the new code.
    const char *orig_text;
    // Can differ from orig_text: the rows that start with "pemwaxul" end in a digit here, so
    // neither field can stand in for the other.
    const char *ldf_name;
    const char *deh_name;
    int v166_index;
    // Owned by the row, null until AlterCheat stores a code. An empty but non-null code still
    // counts as a replacement.
    char *new_text;
};

// Several codes begin with the same letters, which does no harm because rows are told apart by
// deh_name. Those names must match the patch field in full, case aside, including the spaces and
// the "&" in "Ammo & Keys".
static cheatinfo_t cheat_list[] = {
    {"pemwaxul", "pemwaxul9", "BEHOLD menu", -1, nullptr},
    {"pemwaxula", "pemwaxul5", "Auto-map", -1, nullptr},
    {"pemwaxuli", "pemwaxul3", "Invisibility", -1, nullptr},
    {"pemwaxull", "pemwaxul6", "Lite-Amp Goggles", -1, nullptr},
    {"pemwaxulr", "pemwaxul4", "Radiation Suit", -1, nullptr},
    {"pemwaxuls", "pemwaxul2", "Berserk", -1, nullptr},
    {"pemwaxulv", "pemwaxul1", "Invincibility", -1, nullptr},
    {"tralgumbix", "tralgumbix", "Chainsaw", -1, nullptr},
    {"skomav", "skomav", "Level Warp", -1, nullptr},
    {"fymbro", "fymbro", "No Clipping 2", -1, nullptr},
    {"zqvkt", "zqvkt", "God mode", -1, nullptr},
    {"worp", "worp", "Map cheat", -1, nullptr},
    {"quib", "quib", "Ammo", -1, nullptr},
    {"wbrum", "wbrum", "Ammo & Keys", -1, nullptr},
    {"yelpo", "yelpo", "Change music", -1, nullptr},
    {"velthor", "velthor", "Player Position", -1, nullptr},
    {"hoxtelvarn", "hoxtelvarn", "No Clipping 1", -1, nullptr},
};

static constexpr int NUMCHEATS = (int)(sizeof(cheat_list) / sizeof(cheat_list[0]));

// The length and checksum of a text with its line ends as line feeds: a CR LF
// pair or a lone CR (a patch written on another system) counts as one line
// feed, as the patch reader takes them too.
struct text_key_t
{
    // Characters after line ends are folded, so it can be smaller than strlen() of the same text.
    int length;
    uint64_t hash;
};

// Walks the text once, folding line ends as it goes, so no normalised copy is needed. For example
// "a\r\nb" and "a\nb" both give length 3 and the same hash, while "a\n\rb" gives length 4, since
// the CR after the line feed counts as a line end of its own.
static text_key_t TextKey(const char *text)
{
    // The starting value is the standard 64-bit FNV offset basis. It must stay in step with the
    // checksums in lang_list, which were built from the same basis and prime.
    text_key_t key = {0, 0xcbf29ce484222325ULL};
    // Reading through unsigned char keeps bytes above 127 positive. With a signed char they would
    // be sign-extended when mixed into the 64-bit hash and would change its upper bits.
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
    {
        unsigned char c = *p;
        if (c == '\r')
        {
            c = '\n';
            // Looking one byte ahead is within bounds, because *p is not the terminator and so
            // p[1] is at worst the terminator. The extra step skips the line feed of a pair, which
            // would otherwise be counted twice.
            if (p[1] == '\n')
                p++;
        }
        // FNV-1a mixes the byte in first and multiplies afterwards; the other order is a different
        // hash (FNV-1) and would match none of the stored checksums. The product wraps modulo
        // 2^64, which is well defined for an unsigned type and is part of the algorithm.
        key.hash ^= c;
        key.hash *= 0x100000001b3ULL;
        key.length++;
    }
    return key;
}

// Tells whether a text is the built-in one of this row. The key is passed in ready-made so that
// ReplaceString can hash the old text once and test it against the whole table.
static bool MatchesBuiltIn(const langinfo_t &row, const text_key_t &key)
{
    // A negative orig_len rules the row out at once, so its placeholder hash of 0 is never taken
    // for a checksum. Length and hash must both agree.
    return row.orig_len >= 0 && key.length == row.orig_len && key.hash == row.orig_hash;
}

// Stores a new text, cut to `limit` characters when limit >= 0. Empty texts
// are not stored: a language entry needs some text.
static void SetNewText(langinfo_t &row, const char *text, int limit)
{
    // Returning here also leaves any earlier replacement of the row in place. The callers do not
    // learn of it: ReplaceString and ReplaceBexString still return true, since the row was found.
    if (!text[0])
        return;

    int len = (int)strlen(text);
    // With a limit of 14, as for "EMPTYSTRING" (10 + 4), a text of 20 characters keeps its first
    // 14. A limit of -1 switches the cut off.
    if (limit >= 0 && len > limit)
        len = limit;

    // A later replacement of the same text wins. The old one is freed before the new one is
    // copied, so `text` must not point into row.new_text.
    free(row.new_text);
    // The extra byte is for the terminator. memcpy copies only the len characters, so the code
    // depends on StringNew handing back a buffer whose last byte is already zero.
    row.new_text = StringNew(len + 1);
    memcpy(row.new_text, text, len);
}

// Sprites renamed by the patches whose entries this conversion writes; a
// rename carried over from an earlier patch keeps its name but marks nothing.
static bool renamed_here[NUMSPRITE_BEX];

// Shared by Startup and ForgetWritten. Setting each pointer back to null matters as much as the
// free: ConvertLDF takes a non-null pointer as a text to write, and SetNewText and AlterCheat free
// whatever they find there.
static void ForgetReplacedTexts()
{
    for (int i = 0; i < NUMLANGS; i++)
    {
        free(lang_list[i].new_text);
        lang_list[i].new_text = nullptr;
    }
    for (int i = 0; i < NUMCHEATS; i++)
    {
        free(cheat_list[i].new_text);
        cheat_list[i].new_text = nullptr;
    }
}

// Full reset: it drops the sprite names as well as the texts, so GetSprite gives the original
// names again. Use ForgetWritten instead when later patches should build on the names set so far.
// It can be called repeatedly, since free() accepts the null pointers it leaves behind.
void Startup()
{
    for (int i = 0; i < NUMSPRITE_BEX; i++)
    {
        free(sprnames[i].new_name);
        sprnames[i].new_name = nullptr;
    }
    memset(renamed_here, 0, sizeof(renamed_here));
    ForgetReplacedTexts();
}

// Clears what has been collected for output but leaves sprnames[].new_name alone. GetSprite
// therefore still returns the earlier renames, while SpriteDependencies no longer marks frames on
// their account.
void ForgetWritten()
{
    memset(renamed_here, 0, sizeof(renamed_here));
    ForgetReplacedTexts();
}

// Returns whether old_name is a known sprite, not whether the rename took effect. The search uses
// the original names, so renames do not chain: after a first rename the sprite is still addressed
// by its original name, and a second rename replaces the first.
bool ReplaceSprite(const char *old_name, const char *new_name)
{
    // Callers have to check both lengths beforehand, as AlterBexSprite does, because a wrong
    // length is treated here as a programming error and not as bad input.
    DEH_ASSERT(strlen(old_name) == 4 && strlen(new_name) == 4);

    for (int i = 0; i < NUMSPRITE_BEX; i++)
    {
        if (StrCaseCmp(sprnames[i].orig_name, old_name) != 0)
            continue;

        // When the check turns the name down, the sprite keeps its present name and is not marked.
        // The function still returns true, so the caller does not go on to report an unknown
        // sprite.
        if (Sounds::NameIsSafe(new_name, "sprite", true))
        {
            free(sprnames[i].new_name);
            sprnames[i].new_name = StringDup(new_name);
            // Set together with the name so that SpriteDependencies picks up the frames that show
            // this sprite.
            renamed_here[i] = true;
        }
        return true;
    }
    return false;
}

// Handles one sprite line of a BEX patch: the old name is the key left in Patch::line_buf and the
// new name is the value passed in. Bad lines are reported and skipped, so the rest of the patch
// can go on.
void AlterBexSprite(const char *new_name)
{
    const char *old_name = Patch::line_buf;

    // Both length tests come before ReplaceSprite, which asserts on them; without them a mistyped
    // line would trip the assertion instead of giving a warning.
    if (strlen(old_name) != 4)
    {
        PrintWarn("Bad length for sprite name '%s'.\n", old_name);
        return;
    }
    if (strlen(new_name) != 4)
    {
        PrintWarn("Bad length for sprite name '%s'.\n", new_name);
        return;
    }

    if (!ReplaceSprite(old_name, new_name))
        PrintWarn("Line %d: unknown sprite name '%s'.\n", Patch::line_num, old_name);
}

// Finds the row by the checksum of the old text, so the old text must agree with the built-in one
// in every character, letter case included; only line ends may differ. Rows with orig_len -1 can't
// be found this way. False means that no row matched, which leaves the caller free to try the text
// as something else.
bool ReplaceString(const char *old_text, const char *new_text)
{
    text_key_t key = TextKey(old_text);
    for (int i = 0; i < NUMLANGS; i++)
    {
        if (!MatchesBuiltIn(lang_list[i], key))
            continue;
        // The new text may be at most four characters longer than the built-in one: "GOTSTIM" has
        // 21, so 25 are kept.
        SetNewText(lang_list[i], new_text, lang_list[i].orig_len + 4);
        return true;
    }
    return false;
}

// Finds the row by its key, so it also reaches the rows without a checksum. The new text is not
// compared with the built-in one: a patch that repeats the original wording still gets an entry.
bool ReplaceBexString(const char *key, const char *new_text)
{
    for (int i = 0; i < NUMLANGS; i++)
    {
        if (StrCaseCmp(lang_list[i].bex_name, key) != 0)
            continue;
        // A limit of -1 stores the text at full length, unlike the other two ways in.
        SetNewText(lang_list[i], new_text, -1);
        return true;
    }
    return false;
}

// Takes a text by its position in a binary patch. An index that no row holds is ignored without a
// message. The index must not be negative, since -1 would fit the first row that has no number.
void ReplaceBinaryString(int index, const char *text)
{
    for (int i = 0; i < NUMLANGS; i++)
    {
        langinfo_t &row = lang_list[i];
        if (row.v166_index != index)
            continue;

        // A text equal to the built-in one is no change, so nothing is stored and no entry is
        // written. For rows without a checksum this test can't succeed, and any text that isn't
        // empty is stored.
        if (MatchesBuiltIn(row, TextKey(text)))
            return;
        // The same four-character allowance as in ReplaceString when the original length is known;
        // without a known length there is nothing to measure against, so the text is kept whole.
        SetNewText(row, text, row.orig_len >= 0 ? row.orig_len + 4 : -1);
        return;
    }
}

// Takes the field name from Patch::line_buf and the new code as its argument. The code is cut to
// the length of the original, and an unknown field gives a warning and changes nothing.
void AlterCheat(const char *new_code)
{
    const char *key = Patch::line_buf;

    for (int i = 0; i < NUMCHEATS; i++)
    {
        cheatinfo_t &cheat = cheat_list[i];
        if (StrCaseCmp(cheat.deh_name, key) != 0)
            continue;

        int max_len = (int)strlen(cheat.orig_text);
        int len = 0;
        // Measures the usable part of the code, stopping at the original length, at the terminator
        // or at the editors' end mark. For "zqvkt" the limit is 5: "abcdefg" keeps "abcde", and
        // "abc" followed by two bytes of 255 keeps "abc". A 255 in one of the first two places
        // does not end the code. The cast is needed because a plain char may be signed, and the
        // byte would then compare as -1.
        while (len < max_len && new_code[len])
        {
            // The editors end a shortened code with byte 255.
            if ((unsigned char)new_code[len] == 255 && len > 1)
                break;
            len++;
        }

        // No test for an empty code here, unlike SetNewText: a length of 0 stores an empty string,
        // which ConvertLDF writes as an empty entry.
        free(cheat.new_text);
        cheat.new_text = StringNew(len + 1);
        memcpy(cheat.new_text, new_code, len);
        return;
    }

    PrintWarn("UNKNOWN CHEAT FIELD: %s\n", key);
}

// Gives the name in force, renamed or original. The pointer belongs to the table or is a literal,
// so the caller must not free it, and a later rename of the same sprite or a call to Startup can
// leave it dangling.
const char *GetSprite(int n)
{
    // The range test protects the table access below; a sprite number outside the table is
    // answered with the same "NULL" name as SPR_NULL.
    if (n < 0 || n >= NUMSPRITE_BEX || n == SPR_NULL)
        return "NULL";
    return sprnames[n].new_name ? sprnames[n].new_name : sprnames[n].orig_name;
}

// A renamed sprite affects the frames that show it, even when the patch did not touch those
// frames, so they are marked here. It reads the sprite numbers as they stand now, so it has to run
// after the patch has made its changes to frames and sprites.
void SpriteDependencies()
{
    for (int spr = 0; spr < NUMSPRITE_BEX; spr++)
    {
        if (!renamed_here[spr])
            continue;
        // Starts at 1, so state 0 is never marked, whatever sprite it holds.
        for (int st = 1; st < NUMSTATES_BEX; st++)
            if (states[st].sprite == spr)
                Frames::MarkState(st);
    }
}

// Tested at each position of a text, so it has to compare only the beginning of p. Case is
// ignored, so "#define" is caught as well.
static bool StartsDefine(const char *p)
{
    return StrCaseCmpPartial(p, "#DEFINE") == 0;
}

// One quoted QSL string: line feeds split it into pieces, quotes and
// backslashes are escaped, and "#DEFINE" (acted on by the reader even inside
// strings) is split across two pieces.
static void WriteQuoted(const char *key, const char *text)
{
    // The key goes through "%s" and the text is added piece by piece below; neither is used as a
    // format string, so a percent sign in a text comes out unchanged.
    WAD::Printf("%s = \"", key);

    for (const char *p = text; *p; p++)
    {
        // Writes the two characters \n, closes the piece and opens the next one on an indented
        // line. The text A"B, a line feed and C becomes "A\"B\n" on one line and "C" on the next.
        // A text that ends in a line feed therefore finishes with an empty piece.
        if (*p == '\n')
            WAD::Printf("\\n\"\n  \"");
        else if (*p == '"')
            WAD::Printf("\\\"");
        else if (*p == '\\')
            WAD::Printf("\\\\");
        else if (StartsDefine(p))
            WAD::Printf("#\"\n  \"");
        else
            WAD::AddData(p, 1);
    }

    WAD::Printf("\";\n");
}

// Writes the collected replacements as one lump, language strings first and cheat codes after
// them, all under the [ENGLISH] heading. It only reads the tables, so it belongs after the last
// patch has been taken in, and a second call without a reset would write the same entries again.
void ConvertLDF()
{
    bool started = false;
    // Opens the lump and writes its heading on the first entry only. Both loops call it before
    // each entry, so neither has to know whether the other has written anything, and no lump
    // appears when nothing was replaced. `started` is captured by reference so that the test at
    // the end sees the change.
    auto start = [&started]() {
        if (started)
            return;
        WAD::NewLump("QSLLANG");
        WAD::Printf("// Generated by DEH_KRAG v1.3\n\n");
        WAD::Printf("<LANGUAGES>\n\n");
        WAD::Printf("[ENGLISH]\n");
        started = true;
    };

    // Kept apart from `started` so that the blank line between strings and cheats is written only
    // when there are strings. Without a started lump, that Printf would have nowhere to go.
    bool any_string = false;
    for (int i = 0; i < NUMLANGS; i++)
    {
        if (!lang_list[i].new_text)
            continue;
        start();
        WriteQuoted(lang_list[i].ldf_name, lang_list[i].new_text);
        any_string = true;
    }
    if (any_string)
        WAD::Printf("\n");

    for (int i = 0; i < NUMCHEATS; i++)
    {
        if (!cheat_list[i].new_text)
            continue;
        start();
        WriteQuoted(cheat_list[i].ldf_name, cheat_list[i].new_text);
    }

    // FinishLump must pair with the NewLump in `start`, so it is skipped when no entry was
    // written.
    if (started)
    {
        WAD::Printf("\n");
        WAD::FinishLump();
    }
}
}
}
