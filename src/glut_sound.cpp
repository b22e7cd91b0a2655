// glut_sound.cpp - the GLUT program's sound: one music track played once through OpenAL Soft,
// and the position being heard as the demo clock.
//
// The track is streamed, never decoded whole: decoding 334 s up front would hold start-up for
// seconds. Loading decodes the first QUEUE_BUFFERS chunks (about 1.5 s of sound) into OpenAL
// buffers queued on one source; once the track plays, a feeder thread of this layer takes each
// played buffer off the queue, counts its frames, refills it with the next chunk and queues
// it again. The mixed position is the frames of the buffers taken off plus the source's offset
// in the ones still queued; one lock keeps the count and the queue in step between the feeder
// and the frame's reading.
//
// What is heard. OpenAL moves a source's offset once per mixer update (10 to 25 ms), and what it
// mixes is heard only after the output's latency (60 to 80 ms through PulseAudio). With
// AL_SOFT_source_latency each frame reads the offset together with that latency, so the
// position heard is the offset less the latency; without the extension it is the mixed one.
// Each new position is a report, at the instant the frame first saw it, for the clock that
// follows the sound (sound_clock.cpp, whose rules move the clock; between reports it runs on
// the monotonic clock). The clock waits at 0 until the first sample is heard, stands while
// the source has run dry, and runs on once the track has played out.
//
// A lost output (a sound server that restarts, a USB output unplugged) is seen by ALC_CONNECTED
// of ALC_EXT_disconnect, or by a source that will not stay playing: said once, the feeder
// stops decoding, and the clock runs on from the last position heard, as when there is no
// output at all.
//
// The mixer runs at the track's own rate, and the channels go to the outputs unpanned, so what
// the device gets is the decoded track. Without a device, a readable track or a thread to
// stream it, the clock runs on the monotonic clock alone from the instant the music would have
// started.
#include "glut_sound.h"
#include "vorbis_pcm.h"    // readVorbisPCM, vorbisErrorText

#include <AL/al.h>            // sources, buffers, queues, offsets
#include <AL/alc.h>           // device and context
#include <AL/alext.h>         // AL_DIRECT_CHANNELS_SOFT, AL_SOFT_source_latency
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>  // ov_open, ov_read: the track, decoded to 16-bit samples
#include <algorithm>          // std::min, std::max
#include <atomic>             // the feeder's stop and lost flags
#include <cerrno>             // errno of a failed fopen
#include <chrono>             // the feeder's pace
#include <pthread.h>          // the feeder (a plain thread: its start can fail, and be made to)
#include <cstdint>            // int16_t, uint64_t
#include <cstdio>             // printf, fopen
#include <cstdlib>            // atexit
#include <cstring>            // strerror
#include <mutex>              // the queue and the played count, shared with the feeder
#include <thread>             // sleep_for
#include "monoclock.h"        // monotonicSeconds: the feeder's restarts
#include "sound_clock.h"      // the clock that follows the sound: this layer reports to it

static const int QUEUE_BUFFERS = 8;          // chunks queued ahead of the playing one
static const int CHUNK_FRAMES = 8192;        // frames per chunk: 186 ms at 44.1 kHz

static ALCdevice *device = nullptr;
static ALCcontext *context = nullptr;
static ALuint source = 0;
static ALuint buffers[QUEUE_BUFFERS];
static int bufferFrames[QUEUE_BUFFERS];      // frames held by each buffer of the queue
static OggVorbis_File track;
static bool trackOpen = false;               // `track` holds a stream that ov_clear releases
static bool trackReady = false;              // buffers are queued: playSoundTrack plays them
static ALenum format = 0;
static long rate = 0;
static int channels = 0;
static int16_t pcm[CHUNK_FRAMES * 2];        // one decoded chunk, mono or stereo
static char trackName[256];                  // the track's path, for messages
static LPALGETSOURCEDVSOFT getOffsetLatency = nullptr;   // AL_SOFT_source_latency, when offered
static bool canSeeDisconnect = false;        // the device offers ALC_EXT_disconnect

// Shared with the feeder thread, under queueLock.
static std::mutex queueLock;
// A plain thread, never a joinable object: a process that ends while the music plays (exit from
// a fatal X or toolkit error) must never meet a joinable thread's destructor, which aborts it.
static pthread_t feeder;
static bool feederRunning = false;
static std::atomic<bool> stopping{false};    // the feeder ends at its next turn
static std::atomic<bool> lost{false};        // the output is gone: nothing plays any more
static uint64_t unqueuedFrames = 0;          // frames of the buffers already played and taken off
static bool decoderDone = false;             // the last chunk is queued: nothing more will come
// Buffers at the head of the queue that will play or have played: those queued while the
// source was seen playing inside its queue. A stopped source reports every buffer as
// processed, also one queued in the instant its mixer reached the end, which never played.
static int confirmed = 0;
static double restartedAt = -1;              // when the feeder last restarted a stopped source ...
static double restartedWith = 0;             // ... with this many seconds of sound queued

// The main thread's side.
static bool following = false;               // the track plays: its positions are reported
static bool saidLost = false;                // the lost output was said
static double lastHeard = -1;                // the position reported last

// Decodes up to CHUNK_FRAMES frames into pcm; fewer only at the end of the stream (or where it
// breaks off, which is said once).
static int decodeChunk()
{
    int error = 0;
    long got = readVorbisPCM(&track, (char *)pcm, CHUNK_FRAMES * channels * 2, &error);
    if (error < 0)
        printf("SOUND: [%s] decoding stopped (%s); the rest is silence\n", trackName, vorbisErrorText(error));
    return (int)(got / (channels * 2));
}

// The slot of a buffer name in `buffers`.
static int slotOf(ALuint buffer)
{
    for (int i = 0; i < QUEUE_BUFFERS; i++)
        if (buffers[i] == buffer)
            return i;
    return 0;
}

// Fills buffer slot i with the `frames` decoded into pcm and queues it.
static void queueDecoded(int i, int frames)
{
    bufferFrames[i] = frames;
    alBufferData(buffers[i], format, pcm, frames * channels * 2, (ALsizei)rate);
    alSourceQueueBuffers(source, 1, &buffers[i]);
}

// Fills buffer slot i with the next chunk and queues it; false at the end of the track.
static bool queueChunk(int i)
{
    int frames = decodeChunk();
    if (frames > 0)
        queueDecoded(i, frames);
    return frames == CHUNK_FRAMES;
}

// A slot whose buffer is off the queue, or -1.
static int freeSlot()
{
    for (int i = 0; i < QUEUE_BUFFERS; i++)
        if (bufferFrames[i] == 0)
            return i;
    return -1;
}

// Takes `count` buffers off the head of the queue, counting their frames as played.
static void unqueuePlayed(int count)
{
    for (; count > 0; count--) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        int i = slotOf(buffer);
        unqueuedFrames += (uint64_t)bufferFrames[i];
        bufferFrames[i] = 0;
        confirmed--;
    }
}

// Whether the output is still there, where OpenAL can say (ALC_EXT_disconnect).
static bool outputConnected()
{
    ALCint connected = ALC_TRUE;
    if (canSeeDisconnect)
        alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

// One look at the source (under queueLock): its state, and the buffers it has finished, of
// which only the confirmed ones count (the rest never played). A source playing inside its
// queue will play everything queued so far.
static ALint lookAtSource(ALint *processed)
{
    ALint state = 0, queued = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, processed);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (state == AL_PLAYING && *processed < queued)
        confirmed = queued;
    *processed = std::min(*processed, confirmed);
    return state;
}

// Plays a source that has stopped with buffers still to play (it ran dry while a chunk was
// being decoded), from the first of them. One that stops again at once, far from the end of
// what it was given, has lost its output.
static void restartStopped()
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (queued == 0)
        return;
    double now = monotonicSeconds();
    if (restartedAt >= 0 && now - restartedAt < restartedWith - 0.05) {
        lost = true;
        return;
    }
    restartedAt = now;
    restartedWith = 0;
    for (int i = 0; i < QUEUE_BUFFERS; i++)
        restartedWith += (double)bufferFrames[i] / (double)rate;
    confirmed = 0;
    alSourcePlay(source);
}

// The feeder: every 10 ms, takes the played buffers off the queue and refills them. A source
// that ran dry (a machine too busy to feed it) goes on where the sound broke off, and nothing
// is played twice or lost: only buffers that played come off, and a stopped source is started
// again after the chunks are queued. A lost output ends it: nothing more is decoded.
static void *feed(void *)
{
    while (!stopping && !lost) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::unique_lock<std::mutex> lock(queueLock);
        if (!outputConnected()) {
            lost = true;
            break;
        }
        ALint processed = 0;
        ALint state = lookAtSource(&processed);
        unqueuePlayed(processed);
        for (int i = freeSlot(); i >= 0 && !decoderDone && !stopping; i = freeSlot()) {
            // The position never depends on the queue's tail, so the frame's reading goes on
            // while the chunk decodes.
            lock.unlock();
            int frames = decodeChunk();
            lock.lock();
            decoderDone = frames < CHUNK_FRAMES;
            if (frames == 0)
                break;
            queueDecoded(i, frames);
            state = lookAtSource(&processed);
        }
        if (state == AL_STOPPED && !stopping) {
            unqueuePlayed(processed);   // every confirmed buffer has played
            restartStopped();
        }
    }
    return nullptr;
}

// Ends the feeder and waits for it. Also run at exit, so a process that ends during playback
// never has the feeder inside OpenAL while the library shuts down.
static void stopFeeder()
{
    if (!feederRunning)
        return;
    stopping = true;
    pthread_join(feeder, nullptr);
    feederRunning = false;
}

// Releases the OpenAL objects and the decoder; the device stays open.
static void releaseTrack()
{
    if (source) {
        alSourceStop(source);
        alDeleteSources(1, &source);
        alDeleteBuffers(QUEUE_BUFFERS, buffers);
        source = 0;
    }
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    if (trackOpen)
        ov_clear(&track);   // closes the file too
    trackOpen = false;
    trackReady = false;
}

// Opens the system's default output.
bool openSoundDevice()
{
    device = alcOpenDevice(nullptr);
    if (!device)
        printf("SOUND: no sound device (OpenAL Soft opened no output); the demo runs silently\n");
    return device != nullptr;
}

// Opens the track, sets the mixer to its rate and queues its first chunks.
void loadSoundTrack(const char *path)
{
    if (!device)
        return;   // already said: the clock alone will run
    FILE *file = fopen(path, "rb");
    if (!file) {
        printf("SOUND: [%s] cannot be opened (%s); the demo runs silently\n", path, strerror(errno));
        return;
    }
    int err = ov_open(file, &track, nullptr, 0);
    if (err < 0) {
        printf("SOUND: [%s] is not an Ogg Vorbis stream (%s); the demo runs silently\n", path,
               vorbisErrorText(err));
        fclose(file);
        return;
    }
    trackOpen = true;
    snprintf(trackName, sizeof trackName, "%s", path);
    vorbis_info *info = ov_info(&track, -1);
    channels = info->channels;
    rate = info->rate;
    if (channels != 1 && channels != 2) {
        printf("SOUND: [%s] has %d channels, only mono and stereo play; the demo runs silently\n", path,
               channels);
        releaseTrack();
        return;
    }
    format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;

    const ALCint attributes[] = {ALC_FREQUENCY, (ALCint)rate, 0};
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        printf("SOUND: the sound device takes no %ld Hz stream for [%s]; the demo runs silently\n", rate, path);
        releaseTrack();
        return;
    }
    alGetError();
    alGenSources(1, &source);
    alGenBuffers(QUEUE_BUFFERS, buffers);
    if (alGetError() != AL_NO_ERROR) {
        printf("SOUND: OpenAL gave no source for [%s]; the demo runs silently\n", path);
        source = 0;
        releaseTrack();
        return;
    }
    // The offset with the output's latency, where OpenAL offers it.
    getOffsetLatency = nullptr;
    if (alIsExtensionPresent("AL_SOFT_source_latency"))
        getOffsetLatency = (LPALGETSOURCEDVSOFT)alGetProcAddress("alGetSourcedvSOFT");
    canSeeDisconnect = alcIsExtensionPresent(device, "ALC_EXT_disconnect");
    // Stereo goes to left and right as it is, not placed in a virtual room.
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);

    unqueuedFrames = 0;
    decoderDone = false;
    confirmed = 0;
    restartedAt = -1;
    lost = false;
    bool more = true;
    int queued = 0;
    for (int i = 0; i < QUEUE_BUFFERS; i++)
        bufferFrames[i] = 0;
    for (int i = 0; i < QUEUE_BUFFERS && more; i++) {
        more = queueChunk(i);
        queued += bufferFrames[i] > 0;
    }
    decoderDone = !more;
    trackReady = queued > 0;   // an empty track plays as silence of no length
}

// Starts the track from its first sample, and the feeder; the demo clock starts with it, and
// waits at 0 until the first sample is heard. Without a track, the clock runs on its own.
void startMusicAndClock()
{
    double now = monotonicSeconds();
    soundClockStart(now);
    following = false;
    saidLost = false;
    lastHeard = -1;
    if (!trackReady) {
        soundClockRunOn(now);
        return;
    }
    stopping = false;
    feederRunning = pthread_create(&feeder, nullptr, feed, nullptr) == 0;
    if (!feederRunning) {
        // Its first seconds would play and stop, and the picture with them: none of it.
        printf("SOUND: [%s] no thread to stream the music; the music could not be played, the demo runs silently\n",
               trackName);
        releaseTrack();
        soundClockRunOn(now);
        return;
    }
    static bool stopAtExit = false;
    if (!stopAtExit)
        atexit(stopFeeder);
    stopAtExit = true;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        alSourcePlay(source);
    }
    following = true;
    soundClockStalled(now);
}

// The position being heard, from this frame's reading of the source (under queueLock); false
// when the source is not playing, with `ended` when it has played the whole track.
static bool readHeard(double *heard, bool *ended)
{
    ALint state = 0;
    std::lock_guard<std::mutex> lock(queueLock);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    *ended = state == AL_STOPPED && decoderDone;   // stopped with nothing more to come
    if (state != AL_PLAYING)
        return false;
    double played = (double)unqueuedFrames / (double)rate;
    if (getOffsetLatency) {
        ALdouble offsetLatency[2] = {0, 0};
        getOffsetLatency(source, AL_SEC_OFFSET_LATENCY_SOFT, offsetLatency);
        *heard = played + offsetLatency[0] - offsetLatency[1];
    } else {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        *heard = played + (double)offset / (double)rate;
    }
    return true;
}

// Reports to the clock what is heard at `now` (see the top of this file).
void reportSoundHeard(double now)
{
    if (!following)
        return;
    if (lost || !outputConnected()) {
        lost = true;
        following = false;
        soundClockRunOn(now);
        if (!saidLost)
            printf("SOUND: the sound output is gone (OpenAL lost its device); the rest of the show plays silently\n");
        saidLost = true;
        return;
    }
    double heard = 0;
    bool ended = false;
    if (!readHeard(&heard, &ended)) {
        if (ended) {
            following = false;   // the track has played out: on from here at the pace of real time
            soundClockRunOn(now);
        } else {
            soundClockStalled(now);   // dry, or not started: the clock stands with the sound
        }
        return;
    }
    if (heard == lastHeard)
        return;   // no new answer: the clock runs on between the mixer's updates
    lastHeard = heard;
    if (heard > 0)
        soundClockHeard(now, heard);   // before the first sample is heard the clock waits at 0
}

// Ends the feeder, stops the sound and releases the track.
void freeSoundTrack()
{
    stopFeeder();
    releaseTrack();
    following = false;
}

// Closes the output.
void closeSoundDevice()
{
    if (device)
        alcCloseDevice(device);
    device = nullptr;
}
