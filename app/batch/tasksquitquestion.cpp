/*
 * Puts the question together from one sentence for each thing that would be lost, then the request
 * to confirm.
 */
#include "tasksquitquestion.h"

QString tasksQuitQuestion(const TasksAtQuit &tasks)
{
    // Waiting rows alone raise no question; their number is only mentioned when something runs.
    if (!tasks.alignmentRunning && !tasks.conversionRunning)
        return QString();
    QString text;
    if (tasks.alignmentRunning && tasks.audioSent)
        text += QStringLiteral("正在处理的任务已上传音频并已经扣费，退出后其结果将丢失，不会生成字幕文件和工程。");
    else if (tasks.alignmentRunning)
        text += QStringLiteral("正在处理的任务尚未上传音频，不会扣费，退出后该任务不会完成。");
    if (tasks.conversionRunning)
        text += QStringLiteral("正在转码的视频将被中止，未完成的文件会被删除。");
    if (tasks.waiting > 0)
        text += QStringLiteral("等待中的%1个任务不会处理。").arg(tasks.waiting);
    return text + QStringLiteral("确认要退出吗?");
}
