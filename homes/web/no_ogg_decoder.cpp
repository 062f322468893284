// The page's sounds are decoded by the browser (web_page.js) into WAV files before the game plays
// them, so the mixer's Ogg Vorbis reader is never asked for one: these stand-ins keep libvorbis out of
// the page, and refuse any Ogg stream that reaches them.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

extern "C" {

int ov_open_callbacks(void*, OggVorbis_File*, const char*, long, ov_callbacks) {
    return OV_ENOTVORBIS;
}
int ov_clear(OggVorbis_File*) {
    return 0;
}
vorbis_info* ov_info(OggVorbis_File*, int) {
    return nullptr;
}
vorbis_comment* ov_comment(OggVorbis_File*, int) {
    return nullptr;
}
long ov_read(OggVorbis_File*, char*, int, int, int, int, int*) {
    return OV_EREAD;
}
ogg_int64_t ov_pcm_total(OggVorbis_File*, int) {
    return OV_EINVAL;
}
ogg_int64_t ov_pcm_tell(OggVorbis_File*) {
    return OV_EINVAL;
}
int ov_pcm_seek(OggVorbis_File*, ogg_int64_t) {
    return OV_EINVAL;
}
double ov_time_total(OggVorbis_File*, int) {
    return OV_EINVAL;
}
double ov_time_tell(OggVorbis_File*) {
    return OV_EINVAL;
}
int ov_time_seek(OggVorbis_File*, double) {
    return OV_EINVAL;
}

}  // extern "C"
