/* alsa_testdev.c - an ALSA playback device for the music tests, loaded by alsa-lib as an
 * external plugin ("type vandrel_test"). Like ALSA's file plugin over "null" it consumes
 * whatever it is given at once once it runs (what comes before its start waits for it), and
 * so never fills; unlike it, its buffer size is set in the
 * configuration, and it can report an underrun, vanish, offer only one channel count or
 * one rate, and report a way to the listener longer than its queue:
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
 * rate            the only rate it accepts (frames a second); 0 (default) takes 8000 to 192000
 * gone_after      after this many frames have been consumed the device is gone, as an
 *                 unplugged USB output: the position query fails, and so does every prepare
 *                 and write (-ENODEV) (-1, default: never)
 * latency_frames  frames between the end of its queue and the listener, added to the delay
 *                 it reports (default 0: what it takes is heard at once)
 * drift_ppm       plays in real time instead, as a sound card does, from its start on at its
 *                 rate off by this many parts per million of the system's monotonic clock
 *                 (a card's crystal); its delay is what it has queued and the latency; once
 *                 it has played all it got, its next position query reports an underrun
 * eintr_after     after this many frames have been consumed, the next write fails once with
 *                 -EINTR, as a write cut short by a signal (-1, default: never)
 *
 * While the environment variable VANDREL_TESTDEV_EXTRA_DELAY holds a number, that many frames
 * are added to every delay it reports: a test changes the device's answers as it plays (one
 * odd report, a stream moved to another output).
 *
 * It offers mmap access besides read/write (ioplug keeps the buffer): ALSA's rate plugin, which
 * a `plug` puts in front of a device that lacks the stream's rate, asks its slave for mmap
 * access only, and with read/write alone the parameters were refused (EINVAL) on installation.
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    snd_pcm_ioplug_t io;
    snd_pcm_uframes_t position;   /* frames consumed since the last prepare */
    snd_pcm_uframes_t waiting;    /* frames written before the start */
    int running;
    long total;                   /* frames consumed in all */
    long xrun_after;
    int xrun_pending;
    long gone_after;
    long latency;
    long eintr_after;
    int eintr_pending;
    int realtime;                 /* plays at its rate instead of at once (drift_ppm given) */
    double speed;                 /* frames played per frame of the monotonic clock's time */
    double started_at;            /* when it started, in monotonic seconds */
    snd_pcm_uframes_t queued;     /* frames written since the last prepare (real time) */
    int pipe_fds[2];              /* a descriptor always ready, for ALSA's waits */
} testdev_t;

static double monotonic_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* A real-time device's play position: what its clock has played, never beyond what it got. */
static snd_pcm_uframes_t testdev_played(const testdev_t *dev)
{
    if (!dev->running)
        return 0;
    double frames = (monotonic_seconds() - dev->started_at) * dev->io.rate * dev->speed;
    return frames < (double)dev->queued ? (snd_pcm_uframes_t)frames : dev->queued;
}

/* Unplugged: once gone_after frames have been consumed. */
static int testdev_gone(const testdev_t *dev)
{
    return dev->gone_after >= 0 && dev->total >= dev->gone_after;
}

/* Runs from here: what waited is consumed at once. */
static int testdev_start(snd_pcm_ioplug_t *io)
{
    testdev_t *dev = io->private_data;
    dev->running = 1;
    dev->started_at = monotonic_seconds();
    if (dev->realtime)
        return 0;
    dev->position += dev->waiting;
    dev->total += dev->waiting;
    dev->waiting = 0;
    return 0;
}

static int testdev_stop(snd_pcm_ioplug_t *io)
{
    testdev_t *dev = io->private_data;
    dev->running = 0;
    return 0;
}

/* Everything written has been played: the position follows what was consumed. */
static snd_pcm_sframes_t testdev_pointer(snd_pcm_ioplug_t *io)
{
    testdev_t *dev = io->private_data;
    if (testdev_gone(dev))
        return -ENODEV;
    if (dev->xrun_pending && dev->xrun_after >= 0 && dev->total >= dev->xrun_after) {
        dev->xrun_pending = 0;
        return -EPIPE;
    }
    if (dev->realtime) {
        if (dev->running && (monotonic_seconds() - dev->started_at) * dev->io.rate * dev->speed > (double)dev->queued)
            return -EPIPE;   /* ran dry */
        return testdev_played(dev);
    }
    return dev->position;    /* counted up to ALSA's boundary (flag below), never ambiguous */
}

/* Takes the frames at once, or keeps them for the start. */
static snd_pcm_sframes_t testdev_transfer(snd_pcm_ioplug_t *io, const snd_pcm_channel_area_t *areas,
                                          snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    testdev_t *dev = io->private_data;
    (void)areas;
    (void)offset;
    if (testdev_gone(dev))
        return -ENODEV;
    if (dev->eintr_pending && dev->total + (long)testdev_played(dev) >= dev->eintr_after) {
        dev->eintr_pending = 0;
        return -EINTR;
    }
    if (dev->realtime) {
        dev->queued += size;
        return size;
    }
    if (!dev->running) {
        dev->waiting += size;
        return size;
    }
    dev->position += size;
    dev->total += size;
    return size;
}

/* ALSA resets its pointers on prepare; the device starts over with them. */
static int testdev_prepare(snd_pcm_ioplug_t *io)
{
    testdev_t *dev = io->private_data;
    if (testdev_gone(dev))
        return -ENODEV;
    dev->position = 0;
    dev->waiting = 0;
    dev->queued = 0;
    dev->running = 0;
    return 0;
}

/* What is queued (nothing: it is taken at once) and the way to the listener. */
static int testdev_delay(snd_pcm_ioplug_t *io, snd_pcm_sframes_t *delayp)
{
    testdev_t *dev = io->private_data;
    if (testdev_gone(dev))
        return -ENODEV;
    const char *extra = getenv("VANDREL_TESTDEV_EXTRA_DELAY");
    *delayp = dev->latency + (dev->realtime ? (snd_pcm_sframes_t)(dev->queued - testdev_played(dev)) : 0) +
              (extra ? atol(extra) : 0);
    return 0;
}

static int testdev_close(snd_pcm_ioplug_t *io)
{
    testdev_t *dev = io->private_data;
    close(dev->pipe_fds[0]);
    close(dev->pipe_fds[1]);
    free(io->private_data);
    return 0;
}

static const snd_pcm_ioplug_callback_t testdev_callbacks = {
    .start = testdev_start,
    .stop = testdev_stop,
    .pointer = testdev_pointer,
    .transfer = testdev_transfer,
    .prepare = testdev_prepare,
    .delay = testdev_delay,
    .close = testdev_close,
};

/* Reads the configuration and opens the device. */
SND_PCM_PLUGIN_DEFINE_FUNC(vandrel_test)
{
    snd_config_iterator_t i, next;
    long buffer_frames = 4096, period_frames = 0, xrun_after = -1, channels = 2, rate = 0;
    long gone_after = -1, latency = 0, drift_ppm = 0, eintr_after = -1;
    int realtime = 0;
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
                     : !strcmp(id, "channels") ? &channels
                     : !strcmp(id, "rate") ? &rate
                     : !strcmp(id, "gone_after") ? &gone_after
                     : !strcmp(id, "latency_frames") ? &latency
                     : !strcmp(id, "drift_ppm") ? &drift_ppm
                     : !strcmp(id, "eintr_after") ? &eintr_after : NULL;
        realtime |= target == &drift_ppm;
        if (!target || snd_config_get_integer(n, target) < 0) {
            SNDERR("vandrel_test: bad field %s", id);
            return -EINVAL;
        }
    }
    if (stream != SND_PCM_STREAM_PLAYBACK || buffer_frames < 16 || channels < 1 || channels > 32 ||
        (rate != 0 && (rate < 8000 || rate > 192000)) || latency < 0 || drift_ppm <= -1000000)
        return -EINVAL;

    testdev_t *dev = calloc(1, sizeof *dev);
    if (!dev)
        return -ENOMEM;
    dev->xrun_after = xrun_after;
    dev->xrun_pending = xrun_after >= 0;
    dev->gone_after = gone_after;
    dev->latency = latency;
    dev->eintr_after = eintr_after;
    dev->eintr_pending = eintr_after >= 0;
    dev->realtime = realtime;
    dev->speed = 1.0 + (double)drift_ppm * 1e-6;
    dev->io.version = SND_PCM_IOPLUG_VERSION;
    dev->io.name = "Vandrel test device";
    dev->io.callback = &testdev_callbacks;
    dev->io.private_data = dev;
    dev->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
    /* A write that waits for room polls a descriptor that is always ready and looks again: a
     * device playing in real time frees room as it plays, and no wait hangs for ever. */
    if (pipe(dev->pipe_fds) < 0) {
        free(dev);
        return -errno;
    }
    dev->io.poll_fd = dev->pipe_fds[1];
    dev->io.poll_events = POLLOUT;
    int err = snd_pcm_ioplug_create(&dev->io, name, stream, mode);
    if (err < 0) {
        close(dev->pipe_fds[0]);
        close(dev->pipe_fds[1]);
        free(dev);
        return err;
    }

    /* Constraints: S16_LE interleaved (read/write or mmap), one channel count, a rate or a range, and one buffer
     * size (in bytes, as ioplug counts them). */
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
    static const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
    unsigned int frame = (unsigned int)(2 * channels);
    unsigned int buffer_bytes = (unsigned int)buffer_frames * frame;
    unsigned int period_bytes = (unsigned int)period_frames * frame;
    if ((err = snd_pcm_ioplug_set_param_list(&dev->io, SND_PCM_IOPLUG_HW_ACCESS, 2, access)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(&dev->io, SND_PCM_IOPLUG_HW_FORMAT, 1, format)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_CHANNELS, channels, channels)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&dev->io, SND_PCM_IOPLUG_HW_RATE, rate ? rate : 8000,
                                                    rate ? rate : 192000)) < 0 ||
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
