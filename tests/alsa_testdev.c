/* alsa_testdev.c - an ALSA playback device for the music tests, loaded by alsa-lib as an
 * external plugin ("type vandrel_test"). Like ALSA's file plugin over "null" it consumes
 * whatever it is given at once and so never fills; unlike it, its buffer size is set in the
 * configuration, and it can report an underrun, or offer only some channel counts:
 *
 *   pcm.!default { type vandrel_test buffer_frames 4096 period_frames 1024
 *                  xrun_after 20000 channels 2 }
 *
 * buffer_frames   the device's buffer (frames), default 4096
 * period_frames   a single period size (frames); 0 (default) leaves a range, so the
 *                 period is only fixed when the parameters are installed
 * xrun_after      after this many frames have been consumed, the next position query
 *                 reports one underrun (-1, default: never)
 * channels        the only channel count it accepts, default 2
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <stdlib.h>

typedef struct {
    snd_pcm_ioplug_t io;
    snd_pcm_uframes_t position;   /* frames consumed since the last prepare */
    long total;                   /* frames consumed in all */
    long xrun_after;
    int xrun_pending;
} testdev_t;

/* Nothing to do: the device runs whenever ALSA says so. */
static int testdev_start(snd_pcm_ioplug_t *io)
{
    (void)io;
    return 0;
}

static int testdev_stop(snd_pcm_ioplug_t *io)
{
    (void)io;
    return 0;
}

/* Everything written has been played: the position follows what was consumed. */
static snd_pcm_sframes_t testdev_pointer(snd_pcm_ioplug_t *io)
{
    testdev_t *dev = io->private_data;
    if (dev->xrun_pending && dev->xrun_after >= 0 && dev->total >= dev->xrun_after) {
        dev->xrun_pending = 0;
        return -EPIPE;
    }
    return dev->position;    /* counted up to ALSA's boundary (flag below), never ambiguous */
}

/* Takes the frames at once. */
static snd_pcm_sframes_t testdev_transfer(snd_pcm_ioplug_t *io, const snd_pcm_channel_area_t *areas,
                                          snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    testdev_t *dev = io->private_data;
    (void)areas;
    (void)offset;
    dev->position += size;
    dev->total += size;
    return size;
}

/* ALSA resets its pointers on prepare; the device starts over with them. */
static int testdev_prepare(snd_pcm_ioplug_t *io)
{
    testdev_t *dev = io->private_data;
    dev->position = 0;
    return 0;
}

static int testdev_close(snd_pcm_ioplug_t *io)
{
    free(io->private_data);
    return 0;
}

static const snd_pcm_ioplug_callback_t testdev_callbacks = {
    .start = testdev_start,
    .stop = testdev_stop,
    .pointer = testdev_pointer,
    .transfer = testdev_transfer,
    .prepare = testdev_prepare,
    .close = testdev_close,
};

/* Reads the configuration and opens the device. */
SND_PCM_PLUGIN_DEFINE_FUNC(vandrel_test)
{
    snd_config_iterator_t i, next;
    long buffer_frames = 4096, period_frames = 0, xrun_after = -1, channels = 2;
    (void)root;
    snd_config_for_each(i, next, conf) {
        snd_config_t *n = snd_config_iterator_entry(i);
        const char *id;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint"))
            continue;
        long *target = !strcmp(id, "buffer_frames") ? &buffer_frames
                     : !strcmp(id, "period_frames") ? &period_frames
                     : !strcmp(id, "xrun_after") ? &xrun_after
                     : !strcmp(id, "channels") ? &channels : NULL;
        if (!target || snd_config_get_integer(n, target) < 0) {
            SNDERR("vandrel_test: bad field %s", id);
            return -EINVAL;
        }
    }
    if (stream != SND_PCM_STREAM_PLAYBACK || buffer_frames < 16 || channels < 1 || channels > 32)
        return -EINVAL;

    testdev_t *dev = calloc(1, sizeof *dev);
    if (!dev)
        return -ENOMEM;
    dev->xrun_after = xrun_after;
    dev->xrun_pending = xrun_after >= 0;
    dev->io.version = SND_PCM_IOPLUG_VERSION;
    dev->io.name = "Vandrel test device";
    dev->io.callback = &testdev_callbacks;
    dev->io.private_data = dev;
    dev->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
    int err = snd_pcm_ioplug_create(&dev->io, name, stream, mode);
    if (err < 0) {
        free(dev);
        return err;
    }

    /* Constraints: S16_LE interleaved, one channel count, and one buffer size (in bytes,
     * as ioplug counts them). */
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
    unsigned int frame = (unsigned int)(2 * channels);
    unsigned int buffer_bytes = (unsigned int)buffer_frames * frame;
    unsigned int period_bytes = (unsigned int)period_frames * frame;
    if ((err = snd_pcm_ioplug_set_param_list(&dev->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(&dev->io, SND_PCM_IOPLUG_HW_FORMAT, 1, format)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_CHANNELS, channels, channels)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, buffer_bytes, buffer_bytes)) < 0 ||
        (err = period_frames > 0
             ? snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, period_bytes, period_bytes)
             : snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16 * frame, buffer_bytes)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_PERIODS, 1, 1024)) < 0) {
        snd_pcm_ioplug_delete(&dev->io);
        return err;
    }
    *pcmp = dev->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(vandrel_test);
