/*
 * Packs ready-made JPEG2000 samples into an ASF file with the FFmpeg muxer, without encoding
 * anything. One video stream is described by hand, the stream attributes go in as file metadata,
 * and each sample becomes one packet. Codec parameters and metadata must be set before the header
 * is written, and the trailer comes after the last packet.
 */
#include "Platform/DirectShow/Testing/AsfClip.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

#include "Platform/Com/ComApi.h"

namespace dshow_testing {

void WriteZt2jAsf(const std::string& path, const std::vector<std::vector<BYTE>>& samples, int width,
                  int height, const GUID& streamType, DWORD fourCC) {
  AVFormatContext* context = nullptr;
  // The ASSERT macros return from this function on failure, which is why it is void; the calling
  // test goes on unless it checks for a fatal failure itself.
  ASSERT_GE(avformat_alloc_output_context2(&context, nullptr, "asf", path.c_str()), 0);
  AVStream* stream = avformat_new_stream(context, nullptr);
  stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  stream->codecpar->codec_id = AV_CODEC_ID_JPEG2000;
  stream->codecpar->codec_tag = fourCC;
  stream->codecpar->width = width;
  stream->codecpar->height = height;
  stream->time_base = AVRational{1, 1000};
  av_dict_set(&context->metadata, "wszStreamType", com::GuidToString(streamType).c_str(), 0);
  av_dict_set(&context->metadata, "wszStreamHeader", "00112233445566778899AABBCCDDEEFF", 0);
  av_dict_set(&context->metadata, "wszStreamFormat", "01000000", 0);
  // The JPEG2000 codec has other FourCCs in the muxer's table; the file keeps the one given.
  context->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  ASSERT_GE(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(context, nullptr), 0);
  int64_t pts = 0;
  for (const auto& sample : samples) {
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, static_cast<int>(sample.size()));
    std::memcpy(packet->data, sample.data(), sample.size());
    packet->stream_index = stream->index;
    // Writing the header may have replaced the stream's time base, so the millisecond time is
    // converted to the one now in force.
    packet->pts = packet->dts = av_rescale_q(pts, AVRational{1, 1000}, stream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    ASSERT_GE(av_interleaved_write_frame(context, packet), 0);
    av_packet_free(&packet);
    pts += 40;
  }
  av_write_trailer(context);
  avio_closep(&context->pb);
  avformat_free_context(context);
}

}  // namespace dshow_testing
