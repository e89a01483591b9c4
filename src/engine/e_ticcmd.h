// The tic command: what one player does in one tic (turning, looking,
// moving, buttons, weapon choice), built by the input layer or a bot.
#ifndef KRAG_E_TICCMD_H
#define KRAG_E_TICCMD_H

#include <cstdint>

struct ticcmd_t
{
    // Angle units of which 65536 make a full turn; positive turns right.
    int16_t turn_delta;
    int16_t look_delta;
    int16_t consistency;
    // The player the command is built for; the builder reads it.
    int16_t player_num;

    int8_t forward_speed;
    int8_t side_speed;
    int8_t up_speed;

    uint8_t button_bits;
    uint8_t xbutton_bits;
    uint8_t chat_key;
};

enum
{
    BUTTON_FIRE = 1,
    BUTTON_USE = 2,
    // A weapon change, with the wanted weapon key in bits 3 to 6.
    BUTTON_WEAPON = 4,
    BUTTON_WEAPON_MASK = 0x78,
    BUTTON_WEAPON_SHIFT = 3
};

// Weapon numbers beyond the ten weapon keys.
enum
{
    WEAPON_NUM_NEXT = 14,
    WEAPON_NUM_PREV = 15
};

enum
{
    XBUTTON_CENTER = 0x04,
    XBUTTON_ALT_ATTACK = 0x08,
    XBUTTON_ZOOM = 0x10,
    XBUTTON_RELOAD = 0x20,
    XBUTTON_ACTION1 = 0x40,
    XBUTTON_ACTION2 = 0x80
};

#endif
