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
    <message>
        <source>UI thread&apos;s own work</source>
        <translation>UI 线程自身的工作</translation>
    </message>
</context>
<context>
    <name>TPresets</name>
    <message>
        <source>The designed run</source>
        <translation>设计的运行</translation>
    </message>
    <message>
        <source>The workers spend most of their time in their pauses; the lock is seldom asked for twice at once.</source>
        <translation>工作线程大部分时间在暂停；锁很少同时被两个线程请求。</translation>
    </message>
    <message>
        <source>A slow UI thread</source>
        <translation>缓慢的界面线程</translation>
    </message>
    <message>
        <source>Each line keeps the UI thread busy 5 ms while its worker holds the lock: the others queue at the lock behind it.</source>
        <translation>每一行让界面线程忙 5 毫秒，而它的工作线程一直持有锁：其他线程在锁前排队等它。</translation>
    </message>
    <message>
        <source>A slow UI thread, 20 workers</source>
        <translation>缓慢的界面线程，20 个工作线程</translation>
    </message>
    <message>
        <source>Four times the workers, hardly more units a second: the lock, held while lines are shown, is the ceiling.</source>
        <translation>工作线程多了四倍，每秒的工作量却几乎不变：显示各行时一直被持有的锁就是上限。</translation>
    </message>
    <message>
        <source>No pause</source>
        <translation>不暂停</translation>
    </message>
    <message>
        <source>Nothing but the lock and the UI thread between one unit and the next: the pattern&apos;s own ceiling. Zoom in to see single units.</source>
        <translation>两个工作单元之间只剩锁和界面线程：这就是该模式本身的上限。放大可看到单个工作单元。</translation>
    </message>
    <message>
        <source>Slow work, 20 workers</source>
        <translation>缓慢的工作，20 个工作线程</translation>
    </message>
    <message>
        <source>The work runs outside the lock, so the workers overlap: more workers make more units a second, up to the lock&apos;s ceiling.</source>
        <translation>工作在锁外进行，所以各工作线程相互重叠：线程越多，每秒完成的工作量越多，直到锁的上限。</translation>
    </message>
    <message>
        <source>Your own numbers: the run panel&apos;s summary says what bound the run.</source>
        <translation>你自己的数值：运行面板的摘要会说明是什么限制了这次运行。</translation>
    </message>
    <message>
        <source>Experiment:</source>
        <translation>实验：</translation>
    </message>
    <message>
        <source>Sets the knobs below for an experiment, from the next run; the run panel&apos;s summary then says what bound the run.</source>
        <translation>为一个实验设置下面的参数，从下次运行起生效；运行面板的摘要随后会说明是什么限制了这次运行。</translation>
    </message>
    <message>
        <source>your own</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Experiment</source>
        <translation>实验</translation>
    </message>
</context>
<context>
    <name>TRunPair</name>
    <message>
        <source>posted hand-over</source>
        <translation>投递式交接</translation>
    </message>
    <message>
        <source>blocking hand-over</source>
        <translation>阻塞式交接</translation>
    </message>
    <message>
        <source>%1 workers, %2 units, fail every %3, pause %4 ms, work %5 ms, UI %6 ms per line</source>
        <translation>%1 个工作线程，%2 个单元，每 %3 次请求出错一次，暂停 %4 毫秒，工作 %5 毫秒，界面每行 %6 毫秒</translation>
    </message>
    <message>
        <source>Previous run: run %1</source>
        <translation>上一次运行：第 %1 次运行</translation>
    </message>
    <message>
        <source>This run: run %1</source>
        <translation>本次运行：第 %1 次运行</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>%1
%2

%3
%4</source>
        <translation>%1
%2

%3
%4</translation>
    </message>
</context>
<context>
    <name>TRunSummaryView</name>
    <message>
        <source>%1 µs</source>
        <translation>%1 微秒</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>no limit</source>
        <translation>无上限</translation>
    </message>
    <message>
        <source>%1 units/s</source>
        <translation>每秒 %1 个单元</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>held %1 per unit, %2 of it waiting for the UI thread</source>
        <translation>每个单元持有 %1，其中 %2 在等待 UI 线程</translation>
    </message>
    <message>
        <source>; %1 per unit between holders</source>
        <translation>；每个单元在持有者之间空闲 %1</translation>
    </message>
    <message>
        <source>busy %1 of the run</source>
        <translation>忙碌时间占本次运行的 %1</translation>
    </message>
    <message>
        <source>working %1, waiting for the lock %2, holding it %3, holding it while waiting for the UI thread %4, pausing %5</source>
        <translation>工作 %1，等锁 %2，持锁 %3，持锁等待 UI 线程 %4，暂停 %5</translation>
    </message>
    <message>
        <source>The UI thread bound this run: the lock was held %1 per unit, %2 of it waiting for the UI thread, so at most %3 whatever the number of workers; this run made %4.</source>
        <translation>本次运行受 UI 线程限制：每个单元持锁 %1，其中 %2 在等待 UI 线程，因此无论多少工作线程，至多%3；本次运行为%4。</translation>
    </message>
    <message>
        <source>The lock bound this run: it was held %1 per unit, %2 of it waiting for the UI thread, so at most %3 whatever the number of workers; this run made %4.</source>
        <translation>本次运行受锁限制：每个单元持锁 %1，其中 %2 在等待 UI 线程，因此无论多少工作线程，至多%3；本次运行为%4。</translation>
    </message>
    <message>
        <source>The run&apos;s spans do not tell its ceiling; this run made %1.</source>
        <translation>本次运行的记录不足以得出上限；本次运行为%1。</translation>
    </message>
    <message>
        <source>The run&apos;s spans do not tell its ceiling.</source>
        <translation>本次运行的记录不足以得出上限。</translation>
    </message>
    <message>
        <source>%1: %2.</source>
        <translation>%1：%2。</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1。%2</translation>
    </message>
    <message>
        <source>busy %1 of the run: lines %2, its own work %3 (painting %4, input %5, timers %6, other events %7)</source>
        <translation>忙碌占本次运行的 %1：显示各行 %2，自身工作 %3（绘制 %4，输入 %5，定时器 %6，其他事件 %7）</translation>
    </message>
    <message>
        <source>The pauses bound this run: the worker took %1 per unit besides waiting for the lock, %2 of it pausing, so about %3 with one worker; this run made %4.</source>
        <translation>本次运行受暂停限制：除等锁外，工作线程每个单元用时 %1，其中暂停 %2，因此一个工作线程约%3；本次运行为%4。</translation>
    </message>
    <message>
        <source>The pauses bound this run: each of the %1 workers took %2 per unit besides waiting for the lock, %3 of it pausing, so about %4 with %1 workers; this run made %5.</source>
        <translation>本次运行受暂停限制：除等锁外，%1 个工作线程每个单元各用时 %2，其中暂停 %3，因此 %1 个工作线程约%4；本次运行为%5。</translation>
    </message>
    <message>
        <source>The work bound this run: the worker took %1 per unit besides waiting for the lock, %2 of it asking, working and reporting, so about %3 with one worker; this run made %4.</source>
        <translation>本次运行受工作限制：除等锁外，工作线程每个单元用时 %1，其中请求、工作和报告 %2，因此一个工作线程约%3；本次运行为%4。</translation>
    </message>
    <message>
        <source>The work bound this run: each of the %1 workers took %2 per unit besides waiting for the lock, %3 of it asking, working and reporting, so about %4 with %1 workers; this run made %5.</source>
        <translation>本次运行受工作限制：除等锁外，%1 个工作线程每个单元各用时 %2，其中请求、工作和报告 %3，因此 %1 个工作线程约%4；本次运行为%5。</translation>
    </message>
    <message>
        <source>The UI thread bound this run: it spent %1 per unit showing lines, so at most %2 whatever the number of workers; this run made %3.</source>
        <translation>本次运行受界面线程限制：它每个单元用于显示各行 %1，因此无论多少工作线程都至多%2；本次运行为%3。</translation>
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
    <message>
        <source>%1
Selected: %2</source>
        <translation>%1
已选中：%2</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>对比</translation>
    </message>
    <message>
        <source>Draw the previous run above this one, on one time axis</source>
        <translation>在本次运行上方画出上一次运行，共用一条时间轴</translation>
    </message>
    <message>
        <source>Compare with the previous run</source>
        <translation>与上一次运行对比</translation>
    </message>
    <message>
        <source>jjdemo run timelines compared</source>
        <translation>jjdemo 运行时间线对比</translation>
    </message>
    <message>
        <source>lines queued to show: %1</source>
        <translation>排队待显示的行：%1</translation>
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
    <message>
        <source>; busy with its own work (painting, input, timers) %1 more</source>
        <translation>；另有 %1 忙于自身的工作（绘制、输入、定时器）</translation>
    </message>
    <message>
        <source>painting the window</source>
        <translation>正在绘制窗口</translation>
    </message>
    <message>
        <source>handling input</source>
        <translation>正在处理输入</translation>
    </message>
    <message>
        <source>running timers</source>
        <translation>正在运行定时器</translation>
    </message>
    <message>
        <source>busy with its own work</source>
        <translation>忙于自身的工作</translation>
    </message>
    <message>
        <source>worker %1 waits for the lock</source>
        <translation>工作线程 %1 等待锁</translation>
    </message>
    <message>
        <source>held by worker %1 (unit %2)</source>
        <translation>锁由工作线程 %1 持有（单元 %2）</translation>
    </message>
    <message>
        <source>held by worker %1</source>
        <translation>锁由工作线程 %1 持有</translation>
    </message>
    <message>
        <source>handing the lock over</source>
        <translation>锁正在交接</translation>
    </message>
    <message>
        <source>worker %1 waits for the UI thread</source>
        <translation>工作线程 %1 等待 UI 线程</translation>
    </message>
    <message>
        <source>showing line %1 (worker %2)</source>
        <translation>正在显示第 %1 行（工作线程 %2）</translation>
    </message>
    <message>
        <source>showing line %1</source>
        <translation>正在显示第 %1 行</translation>
    </message>
    <message>
        <source>running a closure for worker %1</source>
        <translation>正在为工作线程 %1 执行一个闭包</translation>
    </message>
    <message>
        <source>running a closure</source>
        <translation>正在执行一个闭包</translation>
    </message>
    <message>
        <source>not taken up by the UI thread yet</source>
        <translation>UI 线程尚未接手</translation>
    </message>
    <message>
        <source> ← </source>
        <translation> ← </translation>
    </message>
</context>
</TS>
