<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>TForm1</name>
    <message>
        <source>Multi-threaded task reference</source>
        <translation>多线程任务通用写法参考</translation>
    </message>
    <message>
        <source>A coordinator hands work units to worker threads; their progress lines appear in the log. Ctrl+Q quits.</source>
        <translation>协调者把工作单元分给工作线程，进度行显示在日志中。Ctrl+Q 退出。</translation>
    </message>
    <message>
        <source>Run log</source>
        <translation>运行日志</translation>
    </message>
    <message>
        <source>Every progress line of the runs, in the order it arrived.</source>
        <translation>各次运行的每一条进度行，按到达顺序排列。</translation>
    </message>
    <message>
        <source>Multi-threaded test</source>
        <translation>多线程测试</translation>
    </message>
    <message>
        <source>Starts a run: the worker threads process every work unit. Unavailable until the run ends.</source>
        <translation>开始一次运行：工作线程处理全部工作单元。运行结束前不可用。</translation>
    </message>
</context>
<context>
    <name>TKnobs</name>
    <message>
        <source>workers</source>
        <translation>工作线程</translation>
    </message>
    <message>
        <source>Worker threads in the next run</source>
        <translation>下次运行的工作线程数</translation>
    </message>
    <message>
        <source>units</source>
        <translation>工作量</translation>
    </message>
    <message>
        <source>Work units in the next run</source>
        <translation>下次运行的工作单元数</translation>
    </message>
    <message>
        <source>fail every</source>
        <translation>出错间隔</translation>
    </message>
    <message>
        <source>Every Nth request that gets a unit fails and puts it back (never, or 2 and up)</source>
        <translation>每第 N 次拿到单元的请求模拟出错并把单元放回（从不，或 2 及以上）</translation>
    </message>
    <message>
        <source>pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Each worker&apos;s pause between units</source>
        <translation>每个工作线程在两个单元之间的暂停</translation>
    </message>
    <message>
        <source>work</source>
        <translation>工作耗时</translation>
    </message>
    <message>
        <source>How long the work on a unit blocks, as a job waiting for a disk would</source>
        <translation>处理一个单元时阻塞等待的时间，如同等待磁盘的任务</translation>
    </message>
    <message>
        <source>UI per line</source>
        <translation>每行界面耗时</translation>
    </message>
    <message>
        <source>hand-over</source>
        <translation>交接方式</translation>
    </message>
    <message>
        <source>blocking</source>
        <translation>阻塞</translation>
    </message>
    <message>
        <source>posted</source>
        <translation>投递</translation>
    </message>
    <message>
        <source>blocking: each worker waits, holding the lock, until the UI thread has shown its line; posted: it queues the line and goes on, in the same order</source>
        <translation>阻塞：每个工作线程持锁等待，直到 UI 线程显示了它的行；投递：它把行放入队列后继续，顺序不变</translation>
    </message>
    <message>
        <source>How long the UI thread is busy with each line: a slow window. The worker waits for it holding the lock</source>
        <translation>UI 线程处理每一行所用的时间：一个慢窗口。工作线程持锁等待它</translation>
    </message>
    <message>
        <source>Next run:</source>
        <translation>下次运行：</translation>
    </message>
    <message>
        <source>What if the run were made of other numbers? They apply from the next run.</source>
        <translation>换一组参数会怎样？从下次运行起生效。</translation>
    </message>
    <message>
        <source> (from the next run)</source>
        <translation>（下次运行起生效）</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> 毫秒</translation>
    </message>
    <message>
        <source>never</source>
        <translation>从不</translation>
    </message>
</context>
<context>
    <name>TLegend</name>
    <message>
        <source>works</source>
        <translation>工作</translation>
    </message>
    <message>
        <source>failed, unit put back</source>
        <translation>出错，单元放回</translation>
    </message>
    <message>
        <source>waits for lock</source>
        <translation>等锁</translation>
    </message>
    <message>
        <source>holds lock</source>
        <translation>持锁</translation>
    </message>
    <message>
        <source>holds it, waits for UI</source>
        <translation>持锁等界面</translation>
    </message>
    <message>
        <source>holds it, waits for room in the UI queue</source>
        <translation>持锁等界面队列空位</translation>
    </message>
    <message>
        <source>pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>queue at the lock</source>
        <translation>锁前排队</translation>
    </message>
    <message>
        <source>failed unit re-taken</source>
        <translation>出错单元被重取</translation>
    </message>
    <message>
        <source>lock handed on</source>
        <translation>锁交给下一个</translation>
    </message>
    <message>
        <source>Each worker&apos;s trail has three stripes:</source>
        <translation>每个工作线程的轨迹分三条：</translation>
    </message>
    <message>
        <source>top: waits for the lock</source>
        <translation>上：等锁</translation>
    </message>
    <message>
        <source>middle: holds the lock (dotted: waits for UI)</source>
        <translation>中：持锁（点状：等界面）</translation>
    </message>
    <message>
        <source>bottom: works (red: failed)</source>
        <translation>下：工作（红色：出错）</translation>
    </message>
    <message>
        <source>worker fault: it stops</source>
        <translation>工作线程故障：停止</translation>
    </message>
</context>
<context>
    <name>TRunView</name>
    <message>
        <source>free</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>held by worker %1</source>
        <translation>由工作线程 %1 持有</translation>
    </message>
    <message numerus="yes">
        <source>, %n waiting</source>
        <translation>
            <numerusform>，%n 个在等</numerusform>
        </translation>
    </message>
    <message>
        <source>idle</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>showing a line of worker %1</source>
        <translation>正显示工作线程 %1 的一行</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 s ago</source>
        <translation>%1 秒前</translation>
    </message>
    <message>
        <source>now</source>
        <translation>现在</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Save PNG…</source>
        <translation>保存 PNG…</translation>
    </message>
    <message>
        <source>Save SVG…</source>
        <translation>保存 SVG…</translation>
    </message>
    <message>
        <source>Save trace…</source>
        <translation>保存跟踪…</translation>
    </message>
    <message>
        <source>%v / %m units</source>
        <translation>%v / %m 个单元</translation>
    </message>
    <message>
        <source>failures: %1</source>
        <translation>出错：%1</translation>
    </message>
    <message>
        <source>Show the whole run (Home)</source>
        <translation>显示整次运行（Home）</translation>
    </message>
    <message>
        <source>Save the timeline as PNG</source>
        <translation>将时间线保存为 PNG</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 图像 (*.png)</translation>
    </message>
    <message>
        <source>Save the timeline as SVG</source>
        <translation>将时间线保存为 SVG</translation>
    </message>
    <message>
        <source>SVG images (*.svg)</source>
        <translation>SVG 图像 (*.svg)</translation>
    </message>
    <message>
        <source>Save the run&apos;s trace</source>
        <translation>保存本次运行的跟踪</translation>
    </message>
    <message>
        <source>Trace files (*.json)</source>
        <translation>跟踪文件 (*.json)</translation>
    </message>
    <message>
        <source>trails: the last 1.5 s</source>
        <translation>轨迹：最近 1.5 秒</translation>
    </message>
    <message>
        <source>wheel: zoom · drag: pan · click: log lines</source>
        <translation>滚轮缩放 · 拖动平移 · 点击看日志行</translation>
    </message>
    <message>
        <source>no finished run to save</source>
        <translation>没有已完成的运行可保存</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>jjdemo run timeline</source>
        <translation>jjdemo 运行时间线</translation>
    </message>
    <message>
        <source>Run in progress: %1 of %2 units finished, %3 failures. Each row says what its thread is doing now.</source>
        <translation>运行中：%2 个工作单元已完成 %1 个，出错 %3 次。每一行说明其线程此刻在做什么。</translation>
    </message>
    <message>
        <source>Finished units</source>
        <translation>已完成的工作单元</translation>
    </message>
    <message>
        <source>How many of the run&apos;s units are finished.</source>
        <translation>本次运行已完成多少个工作单元。</translation>
    </message>
    <message>
        <source>Requests that failed and put their unit back, this run.</source>
        <translation>本次运行中出错并把工作单元放回的请求数。</translation>
    </message>
    <message>
        <source>Run timeline</source>
        <translation>运行时间线</translation>
    </message>
    <message>
        <source>Workers that stopped in this run because an exception left their cycle, each with its report. They work again from the next run.</source>
        <translation>本次运行中因异常跳出循环而停止的工作线程，各附其报告。下次运行时它们重新工作。</translation>
    </message>
    <message>
        <source>Worker %1 stopped: %2</source>
        <translation>工作线程 %1 已停止：%2</translation>
    </message>
</context>
<context>
    <name>TTimeline</name>
    <message>
        <source>Press the button: each worker&apos;s lane shows here.</source>
        <translation>按下按钮：每个工作线程的泳道显示在这里。</translation>
    </message>
    <message>
        <source>run %1: %2 s, %3 units, %4 requests, %5 failures</source>
        <translation>第 %1 次运行：%2 秒，%3 个单元，%4 次请求，%5 次出错</translation>
    </message>
    <message>
        <source>works</source>
        <translation>工作</translation>
    </message>
    <message>
        <source>worker %1</source>
        <translation>工作线程 %1</translation>
    </message>
    <message>
        <source>UI thread</source>
        <translation>UI 线程</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>waiting for the lock</source>
        <translation>等待锁</translation>
    </message>
    <message>
        <source>holding the lock</source>
        <translation>持有锁</translation>
    </message>
    <message>
        <source>working on unit %1</source>
        <translation>正在处理单元 %1</translation>
    </message>
    <message>
        <source>waiting for the UI thread</source>
        <translation>等待 UI 线程</translation>
    </message>
    <message>
        <source>waiting for room in the UI queue</source>
        <translation>等待界面队列空位</translation>
    </message>
    <message>
        <source>pausing</source>
        <translation>暂停中</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 µs</source>
        <translation>%1 微秒</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>锁</translation>
    </message>
    <message>
        <source>asks for a unit</source>
        <translation>请求一个单元</translation>
    </message>
    <message>
        <source>works, then fails</source>
        <translation>工作后出错</translation>
    </message>
    <message>
        <source>reports</source>
        <translation>报告结果</translation>
    </message>
    <message>
        <source>waits for the lock</source>
        <translation>等待锁</translation>
    </message>
    <message>
        <source>holds the lock</source>
        <translation>持有锁</translation>
    </message>
    <message>
        <source>holds the lock, waits for the UI thread</source>
        <translation>持有锁，等待 UI 线程</translation>
    </message>
    <message>
        <source>holds the lock, waits for room in the UI queue</source>
        <translation>持有锁，等待界面队列空位</translation>
    </message>
    <message>
        <source>pauses</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>fails: the unit goes back</source>
        <translation>出错：单元放回</translation>
    </message>
    <message>
        <source>ends the run</source>
        <translation>结束运行</translation>
    </message>
    <message>
        <source>run starts</source>
        <translation>运行开始</translation>
    </message>
    <message>
        <source>shows a line of worker %1</source>
        <translation>显示工作线程 %1 的一行</translation>
    </message>
    <message>
        <source>runs a closure</source>
        <translation>执行一个闭包</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message numerus="yes">
        <source>%n worker(s) queued behind it</source>
        <translation>
            <numerusform>其后有 %n 个工作线程排队</numerusform>
        </translation>
    </message>
    <message>
        <source>behind worker %1</source>
        <translation>排在工作线程 %1 之后</translation>
    </message>
    <message>
        <source>unit Index %1, Param %2</source>
        <translation>单元 Index %1，Param %2</translation>
    </message>
    <message>
        <source>from %1 for %2</source>
        <translation>从 %1 起，历时 %2</translation>
    </message>
    <message>
        <source>at %1</source>
        <translation>于 %1</translation>
    </message>
    <message>
        <source>log line %1</source>
        <translation>日志第 %1 行</translation>
    </message>
    <message>
        <source>log lines %1–%2</source>
        <translation>日志第 %1–%2 行</translation>
    </message>
    <message>
        <source>line %1</source>
        <translation>第 %1 行</translation>
    </message>
    <message>
        <source>end</source>
        <translation>结束</translation>
    </message>
    <message numerus="yes">
        <source>held %n time(s), %1 in all; at most %2 workers queued for it</source>
        <translation>
            <numerusform>被持有 %n 次，共 %1；最多 %2 个工作线程排队等它</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>showed %n line(s) of the workers, busy %1 in all</source>
        <translation>
            <numerusform>显示了工作线程的 %n 行，共忙 %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>worked on %n unit(s), %1 failed; waited %2 for the lock, held it %3, of which %4 waiting for the UI thread</source>
        <translation>
            <numerusform>处理了 %n 个工作单元，%1 个出错；等锁 %2，持锁 %3，其中等 UI 线程 %4</numerusform>
        </translation>
    </message>
    <message>
        <source>shown %1 – %2: the run ended before %3</source>
        <translation>显示 %1 – %2：运行在 %3 之前已结束</translation>
    </message>
    <message>
        <source>shown %1 – %2</source>
        <translation>显示 %1 – %2</translation>
    </message>
    <message>
        <source>; stopped by a fault at %1</source>
        <translation>；于 %1 因故障停止</translation>
    </message>
    <message>
        <source>faults: an exception left its cycle, it stops until the next run</source>
        <translation>故障：异常跳出了循环，停止到下次运行</translation>
    </message>
</context>
</TS>
