// The sound cache: RIFF WAVE, Ogg Vorbis and the base game's 8-bit sound
// lumps told apart by their first bytes, one entry per definition.
#include "src/sound/s_cache.h"

#include <climits>
#include <cstring>
#include <vector>

#include "plib/file.h"
#include "plib/sound_data.h"
#include "plib/sound_gather.h"
#include "plib/sound_wav.h"
#include "qsl/sounds.h"
#include "src/engine/e_dirs.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_ogg_source.h"
#include "src/engine/w_wad.h"

// In order of first load; entries live for the run even when unused, so a
// sound decodes at most once.
static std::vector<plib::sound_data_c *> fx_cache;

static const char *DefName(const sfxdef_c *def)
{
    return def->name.GetString() ? def->name.GetString() : "";
}

static constexpr int FALLBACK_SAMPLES = 256;
static constexpr int OGG_CHUNK_FRAMES = 2048;

// A short silence at the device's rate: what a sound that cannot be
// loaded plays, so a bad definition never stops the game.
static void MakeSilence(plib::sound_data_c *buf)
{
    buf->freq = dev_freq;
    buf->Allocate(FALLBACK_SAMPLES, plib::SOUND_MODE_MONO);
    memset(buf->data_left, 0, sizeof(short) * FALLBACK_SAMPLES);
}

// The base game's sound lump: a 16-bit rate at offset 2, then unsigned
// 8-bit samples from offset 8; the count comes from the lump's length.
static bool LoadBaseGameSound(plib::sound_data_c *buf, const unsigned char *bytes, int length,
                              const sfxdef_c *def)
{
    // Real IWADs hold 4-byte placeholder lumps: no samples, no error.
    if (length <= 8)
    {
        I_Debugf("SFX Loader: no samples in %s, silent\n", def->lump_name);
        return false;
    }

    int freq = bytes[2] | (bytes[3] << 8);
    if (freq < 8000 || freq > 44100)
    {
        I_Warning("Sound Load: weird frequency: %d Hz\n", freq);
        if (freq < 4000)
            freq = 4000;
    }
    buf->freq = freq;

    int count = length - 8;
    buf->Allocate(count, plib::SOUND_MODE_MONO);
    for (int i = 0; i < count; i++)
        buf->data_left[i] = static_cast<short>((bytes[8 + i] - 128) * 256);
    return true;
}

// The bytes of a definition's file or lump, with their length; null after
// the content error when there are none.
static unsigned char *LoadDefinitionBytes(const sfxdef_c *def, int *length)
{
    plib::file_c *f;
    const char *file_name = def->file_name.GetString();
    if (file_name && file_name[0])
    {
        std::string path = M_ComposeFileName(game_dir.c_str(), file_name);
        f = plib::FS_Open(path.c_str(), plib::FS_OPEN_READ | plib::FS_OPEN_BINARY);
        if (!f)
        {
            M_WarnError("SFX Loader: Can't Find File '%s'\n", path.c_str());
            return nullptr;
        }
    }
    else
    {
        int lump = W_CheckNumForName2(def->lump_name);
        if (lump < 0)
        {
            M_WarnError("SFX Loader: Missing sound lump: %s\n", def->lump_name);
            return nullptr;
        }
        f = W_OpenLump(lump);
    }

    *length = f->GetLength();
    unsigned char *bytes = (*length >= 4) ? f->LoadIntoMemory(INT_MAX) : nullptr;
    delete f;
    if (!bytes)
    {
        delete[] bytes;
        M_WarnError("SFX Loader: Error loading data.\n");
        return nullptr;
    }
    return bytes;
}

static bool DecodeSound(plib::sound_data_c *buf, const unsigned char *bytes, int length,
                        const sfxdef_c *def)
{
    if (memcmp(bytes, "RIFF", 4) == 0)
    {
        plib::mem_file_c wav(bytes, length, false);
        return plib::WAV_Load(buf, &wav);
    }
    if (memcmp(bytes, "Ogg", 3) == 0)
        return S_LoadOGGSound(buf, bytes, length);
    return LoadBaseGameSound(buf, bytes, length, def);
}

plib::sound_data_c *S_CacheLoad(sfxdef_c *def)
{
    for (plib::sound_data_c *entry : fx_cache)
    {
        if (entry->owner == def)
        {
            entry->ref_count++;
            return entry;
        }
    }

    plib::sound_data_c *buf = new plib::sound_data_c;
    fx_cache.push_back(buf);
    buf->owner = def;
    buf->ref_count = 1;
    I_Debugf("S_CacheLoad: [%s]\n", DefName(def));

    int length = 0;
    unsigned char *bytes = LoadDefinitionBytes(def, &length);
    bool decoded = bytes && DecodeSound(buf, bytes, length, def);
    delete[] bytes;

    if (!decoded || buf->length <= 0)
    {
        MakeSilence(buf);
    }
    else if (buf->length > MAX_MIX_SAMPLES)
    {
        I_Warning("SFX Loader: %s is too long, cut to %d samples\n", DefName(def),
                  MAX_MIX_SAMPLES);
        buf->length = MAX_MIX_SAMPLES;
    }
    return buf;
}

void S_CacheRelease(plib::sound_data_c *data)
{
    SYS_ASSERT(data->ref_count >= 1);
    data->ref_count--;
}

void S_CacheClearAll()
{
    for (plib::sound_data_c *entry : fx_cache)
        delete entry;
    fx_cache.clear();
}

bool S_LoadOGGSound(plib::sound_data_c *out, const unsigned char *bytes, int length)
{
    // The bytes belong to the caller, so closing the stream leaves them.
    ogg_memory_source_s source = { bytes, 0, static_cast<size_t>(length), false };
    OggVorbis_File vf;
    int result = ov_open_callbacks(&source, &vf, nullptr, 0, ogg_memory_callbacks);
    if (result < 0)
    {
        I_Warning("Failed to load OGG sound (corrupt ogg?) error=%d\n", result);
        return false;
    }

    vorbis_info *vorbis_inf = ov_info(&vf, -1);
    SYS_ASSERT(vorbis_inf);
    I_Debugf("OGG SFX Loader: freq %d Hz, %d channels\n", static_cast<int>(vorbis_inf->rate),
             vorbis_inf->channels);

    int channels = vorbis_inf->channels;
    if (channels > 2)
    {
        I_Warning("OGG Sfx Loader: too many channels: %d\n", channels);
        ov_clear(&vf);
        return false;
    }
    out->freq = static_cast<int>(vorbis_inf->rate);

    bool stereo = (channels == 2);
    plib::sound_gather_c gather;
    for (;;)
    {
        short *chunk = gather.MakeChunk(OGG_CHUNK_FRAMES, stereo);
        int section;
        long got = ov_read(&vf, reinterpret_cast<char *>(chunk),
                           OGG_CHUNK_FRAMES * 2 * channels, 0, 2, 1, &section);
        if (got == OV_HOLE)
        {
            gather.DiscardChunk();
            continue;
        }
        if (got == 0)
        {
            gather.DiscardChunk();
            break;
        }
        if (got < 0)
        {
            gather.DiscardChunk();
            I_Warning("Problem occurred while loading OGG (%d)\n", static_cast<int>(got));
            break;
        }
        gather.CommitChunk(static_cast<int>(got / (2 * channels)));
    }
    ov_clear(&vf);

    // An empty stream is a bad definition like any other: silence, not
    // the end of the game.
    if (!gather.Finalise(out, false))
    {
        I_Warning("OGG SFX Loader: no samples!\n");
        return false;
    }
    return true;
}
