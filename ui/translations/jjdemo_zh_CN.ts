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
</TS>
