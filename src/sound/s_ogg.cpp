// The Ogg Vorbis music player: opens a lump (read whole) or a file (read as
// it plays) through the Vorbis file library's callback interface, and on
// every tic decodes 8192-frame buffers into the music queue, folding
// stereo to mono for a mono device and seeking back to the start to loop.
#include "src/sound/s_ogg.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include <vorbis/vorbisfile.h>

#include "plib/file.h"
#include "plib/sound_data.h"
#include "qsl/playlist.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"
#include "src/sound/s_ogg_source.h"
#include "src/engine/w_wad.h"

// Opening a stream leaves the player stopped, Play sets it playing and feeds at once, and Feed
// sets it back to stopped when the data runs out. S_PlayOGGMusic runs this sequence and hands back
// the started player. Each Feed fills free queue buffers through StreamIntoBuffer until none is
// left or the music ends. Close relies on the status to tell whether ogg_stream is open. The
// decoder pulls its bytes through callbacks: the stdio ones below for a file, the shared memory
// ones for a lump.
static constexpr int OGG_BUFFER_FRAMES = 8192;

static size_t FileRead(void *ptr, size_t size, size_t nmemb, void *datasource)
{
    return fread(ptr, size, nmemb, static_cast<FILE *>(datasource));
}

static int FileSeek(void *datasource, ogg_int64_t offset, int whence)
{
    return fseek(static_cast<FILE *>(datasource), static_cast<int32_t>(offset), whence);
}

// Called by ov_clear, so a file whose stream has opened needs no other fclose.
static int FileClose(void *datasource)
{
    return fclose(static_cast<FILE *>(datasource));
}

static long FileTell(void *datasource)
{
    return ftell(static_cast<FILE *>(datasource));
}

static const ov_callbacks ogg_file_callbacks = { FileRead, FileSeek, FileClose, FileTell };

static const char *GetError(int code)
{
    switch (code)
    {
    case OV_EVERSION:
        return "Vorbis version mismatch.";
    case OV_EBADHEADER:
        return "Invalid Vorbis header.";
    case OV_ENOTVORBIS:
        return "Not Vorbis data.";
    case OV_EFAULT:
        return "Internal error.";
    case OV_EREAD:
        return "Read from media error.";
    default:
        return "Unknown Ogg error.";
    }
}

class oggplayer_c : public queue_player_c
{
public:
    oggplayer_c() : mono_buffer(new short[OGG_BUFFER_FRAMES * 2]) {}

    ~oggplayer_c() override
    {
        // After a failed open the status is still MUSIC_NONE and Close does nothing; an ogg_stream
        // that never opened must not be cleared.
        Close();
        delete[] mono_buffer;
    }

    bool OpenLump(const char *lumpname)
    {
        SYS_ASSERT(lumpname);
        if (status != MUSIC_NONE)
            Close();
        int lump = W_CheckNumForName2(lumpname);
        if (lump < 0)
        {
            I_Warning("oggplayer_c: LUMP '%s' not found.\n", lumpname);
            return false;
        }
        plib::file_c *file = W_OpenLump(lump);
        int length = file->GetLength();
        unsigned char *data = file->LoadIntoMemory(INT_MAX);
        delete file;
        if (!data || length <= 0)
        {
            delete[] data;
            I_Warning("oggplayer_c: Error loading data.\n");
            return false;
        }
        if (length <= 3)
        {
            delete[] data;
            I_Debugf("oggplayer_c: ignored short data (%d bytes)\n", length);
            return false;
        }
        // The stream keeps a pointer to this member, so the player must stay at one address while
        // it is open. The final true hands the bytes to the close callback.
        ogg_memfile = { data, 0, static_cast<size_t>(length), true };
        int result = ov_open_callbacks(&ogg_memfile, &ogg_stream, nullptr, 0, ogg_memory_callbacks);
        if (result < 0)
        {
            // A failed open does not call the close callback, so the bytes still have to be freed
            // here.
            delete[] data;
            ogg_memfile.data = nullptr;
            I_Error("[oggplayer_c::Open](DataLump) Failed: %s\n", GetError(result));
        }
        return PostOpenInit();
    }

    bool OpenFile(const char *filename)
    {
        SYS_ASSERT(filename);
        if (status != MUSIC_NONE)
            Close();
        ogg_file = fopen(filename, "rb");
        if (!ogg_file)
        {
            I_Warning("oggplayer_c: Could not open file: '%s'\n", filename);
            return false;
        }
        int result = ov_open_callbacks(ogg_file, &ogg_stream, nullptr, 0, ogg_file_callbacks);
        if (result < 0)
        {
            // As with a lump, the library leaves the source open when it refuses it.
            fclose(ogg_file);
            ogg_file = nullptr;
            I_Error("[oggplayer_c::OpenFile] Failed: %s\n", GetError(result));
        }
        return PostOpenInit();
    }

    void Close() override
    {
        if (status == MUSIC_NONE)
            return;
        Stop();
        // Closing the stream frees the lump's bytes or closes the file.
        ov_clear(&ogg_stream);
        ogg_file = nullptr;
        ogg_memfile.data = nullptr;
        // The info belongs to the stream just cleared, so the old pointer would dangle.
        vorbis_inf = nullptr;
        status = MUSIC_NONE;
    }

    void Play(bool loop) override
    {
        if (status != MUSIC_NONE && status != MUSIC_STOPPED)
            return;
        status = MUSIC_PLAYING;
        looping = loop;
        // Filling the queue now starts the music without waiting for the next tic.
        Feed();
    }

private:
    FILE *ogg_file = nullptr;
    ogg_memory_source_s ogg_memfile = { nullptr, 0, 0, true };
    OggVorbis_File ogg_stream;
    vorbis_info *vorbis_inf = nullptr;
    bool is_stereo = false;
    // Folding room for a stereo stream on a mono device.
    short *mono_buffer;
    // Frames decoded since the stream last began: a looping stream that
    // yields nothing after seeking back has ended.
    int64_t frames_since_seek = 0;

    bool PostOpenInit()
    {
        vorbis_inf = ov_info(&ogg_stream, -1);
        SYS_ASSERT(vorbis_inf);
        if (vorbis_inf->channels > 2)
        {
            I_Warning("oggplayer_c: music of %d channels is not played.\n", vorbis_inf->channels);
            // This already releases the lump or the file. The status stays MUSIC_NONE, so the
            // destructor's Close will not clear the stream a second time.
            ov_clear(&ogg_stream);
            ogg_file = nullptr;
            ogg_memfile.data = nullptr;
            vorbis_inf = nullptr;
            return false;
        }
        status = MUSIC_STOPPED;
        is_stereo = vorbis_inf->channels != 1;
        frames_since_seek = 0;
        return true;
    }

    // Decodes up to a whole buffer; gives the frames written, fewer than a
    // buffer only at the end of the music.
    int StreamIntoBuffer(plib::sound_data_c *buf)
    {
        const int channels = is_stereo ? 2 : 1;
        const bool fold = is_stereo && !dev_stereo;
        int frames = 0;
        while (frames < OGG_BUFFER_FRAMES)
        {
            // When folding, each read lands at the start of mono_buffer and is moved on from
            // there; otherwise it goes straight behind the frames already decoded. The offset
            // counts shorts: 1000 stereo frames take up 2000.
            short *target = fold ? mono_buffer : buf->data_left + frames * channels;
            int section;
            // ov_read may give less than was asked for, hence the loop. The size is in bytes: an
            // empty stereo buffer asks for 8192 * 2 * 2 = 32768, exactly what mono_buffer holds.
            // The arguments after it choose little-endian, 16-bit, signed samples.
            long got = ov_read(&ogg_stream, reinterpret_cast<char *>(target),
                               (OGG_BUFFER_FRAMES - frames) * channels * 2, 0, 2, 1, &section);
            // A hole is a gap in the data, not its end; the next read carries on behind it.
            if (got == OV_HOLE)
                continue;
            if (got == 0)
            {
                // Without the frame count, a looping stream that holds no audio would seek back
                // forever. A failed seek ends the music too.
                if (!looping || frames_since_seek == 0 || ov_raw_seek(&ogg_stream, 0) != 0)
                    break;
                frames_since_seek = 0;
                continue;
            }
            if (got < 0)
                I_Error("[oggplayer_c::StreamIntoBuffer] Failed: %s\n", GetError(static_cast<int>(got)));

            // A stereo frame takes 4 bytes, so 4096 bytes make 1024 frames; a mono frame takes 2.
            int n = static_cast<int>(got / (2 * channels));
            if (fold)
            {
                short *out = buf->data_left + frames;
                // The sum is made in int and cannot overflow: 32767 + 32767 = 65534, halved to
                // 32767.
                for (int i = 0; i < n; i++)
                    out[i] = static_cast<short>((mono_buffer[2 * i] + mono_buffer[2 * i + 1]) >> 1);
            }
            frames += n;
            frames_since_seek += n;
        }
        return frames;
    }

    void Feed() override
    {
        while (status == MUSIC_PLAYING)
        {
            plib::sound_data_c *buf = S_QueueGetFreeBuffer(
                OGG_BUFFER_FRAMES,
                is_stereo && dev_stereo ? plib::SOUND_MODE_INTERLEAVED : plib::SOUND_MODE_MONO);
            if (!buf)
                return;
            int frames = StreamIntoBuffer(buf);
            if (frames > 0)
            {
                // The last buffer holds only what was decoded into it.
                buf->length = frames;
                S_QueueAddBuffer(buf, vorbis_inf->rate);
                queued = true;
            }
            else
                S_QueueReturnBuffer(buf);
            // Music that ends exactly on a buffer's edge is noticed one round later, when 0 frames
            // are decoded and that buffer goes back unused.
            if (frames < OGG_BUFFER_FRAMES)
                // The music has ended; what is queued plays out.
                status = MUSIC_STOPPED;
        }
    }
};

abstract_music_c *S_PlayOGGMusic(const pl_entry_c *entry, float gain, bool loop)
{
    oggplayer_c *player = new oggplayer_c;
    bool opened;
    if (entry->infotype == MUSINF_LUMP)
        opened = player->OpenLump(entry->info.GetString());
    else if (entry->infotype == MUSINF_FILE)
        opened = player->OpenFile(entry->info.GetString());
    else
        I_Error("S_PlayOGGMusic: bad format value %d\n", entry->infotype);
    if (!opened)
    {
        delete player;
        return nullptr;
    }
    player->Volume(gain);
    player->Play(loop);
    return player;
}
