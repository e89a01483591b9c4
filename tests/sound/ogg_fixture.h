// Ogg Vorbis streams encoded on the spot: a sine of the given length at
// the given rate in every channel, or headers alone for zero frames.
#ifndef KRAG_TESTS_OGG_FIXTURE_H
#define KRAG_TESTS_OGG_FIXTURE_H

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <string>

namespace krag_test
{
// Encodes a generated sine into a complete Ogg Vorbis stream held in a string. Samples pass
// through the analysis state into blocks, blocks become packets, packets enter the Ogg stream, and
// each finished page is appended as header then body. The three Vorbis header packets have to go
// in before any audio, and the loop runs until the stream has been ended.
inline void AppendPage(std::string *out, const ogg_page &page)
{
    out->append(reinterpret_cast<const char *>(page.header), page.header_len);
    out->append(reinterpret_cast<const char *>(page.body), page.body_len);
}

inline std::string EncodeOgg(int channels, int rate, int frames)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.3f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    std::string out;
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushing forces out pages that are not yet full, so the audio packets start on a fresh page,
    // as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &page))
        AppendPage(&out, page);

    int done = 0;
    bool eos = false;
    while (!eos)
    {
        // 5000 frames go in as four chunks of 1024 and one of 904; the next pass gets n = 0 and
        // ends the stream.
        int n = std::min(1024, frames - done);
        if (n > 0)
        {
            float **buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buffer[c][i] = 0.5f * std::sin((done + i) * 0.05f);
            vorbis_analysis_wrote(&vd, n);
            done += n;
        }
        else
        {
            // A count of zero tells the encoder that no more input follows, so it can mark its
            // last packet as the end.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet))
            {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page))
                {
                    AppendPage(&out, page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
        if (n <= 0 && !eos)
        {
            while (ogg_stream_flush(&os, &page))
            {
                AppendPage(&out, page);
                if (ogg_page_eos(&page))
                    eos = true;
            }
            // Ends the loop even if no page carried the end mark.
            eos = true;
        }
    }

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
}

#endif
