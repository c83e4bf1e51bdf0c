/*
 * Holds one preset's settings as plain values behind getters and setters. Nothing is checked,
 * converted or kept in step with another field, so sizes and rates are whatever text was last set,
 * and code that needs numbers has to parse them.
 */
#pragma once

#include <QString>

#include <cstdint>

// A named set of encoder settings; every setting is text as in "preset.xml".
class PresetValue
{
public:
    QString presetName() const { return m_name; }
    void setPresetName(const QString &name) { m_name = name; }
    int32_t presetType() const { return m_type; }  // 0 built-in, 1 user
    void setPresetType(int32_t type) { m_type = type; }
    QString videoWidth() const { return m_width; }
    void setVideoWidth(const QString &width) { m_width = width; }
    QString videoHeight() const { return m_height; }
    void setVideoHeight(const QString &height) { m_height = height; }
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }
    QString frameRate() const { return m_frameRate; }
    void setFrameRate(const QString &rate) { m_frameRate = rate; }
    QString videoRate() const { return m_videoRate; }
    void setVideoRate(const QString &rate) { m_videoRate = rate; }
    QString videoSet() const { return m_videoSet; }  // H.264 profile
    void setVideoSet(const QString &profile) { m_videoSet = profile; }
    QString videoLevel() const { return m_videoLevel; }
    void setVideoLevel(const QString &level) { m_videoLevel = level; }
    QString audioRate() const { return m_audioRate; }
    void setAudioRate(const QString &rate) { m_audioRate = rate; }
    QString audioSampleRate() const { return m_audioSampleRate; }
    void setAudioSampleRate(const QString &rate) { m_audioSampleRate = rate; }
    QString audioChannel() const { return m_audioChannel; }
    void setAudioChannel(const QString &channels) { m_audioChannel = channels; }

private:
    QString m_name;
    // A new object counts as a user preset until setPresetType(0) makes it a built-in one.
    int32_t m_type = 1;
    // Width and height are separate texts here, while ConvertOptions carries a single size text;
    // filling one from the other means joining them.
    QString m_width;
    QString m_height;
    bool m_flag = false;
    QString m_frameRate;
    QString m_videoRate;
    QString m_videoSet;
    QString m_videoLevel;
    QString m_audioRate;
    QString m_audioSampleRate;
    // The one text that does not start empty: "1" is mono, the same channel count that
    // buildConvertArguments passes.
    QString m_audioChannel = QStringLiteral("1");
};
