<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FreeLinkButton</name>
    <message>
        <source>联调 </source>
        <translation>Link </translation>
    </message>
    <message>
        <source>取消联调</source>
        <translation>Cancel Link</translation>
    </message>
</context>
<context>
    <name>QCustomProgressbar</name>
    <message>
        <source>数据处理中</source>
        <translation>Data processing</translation>
    </message>
</context>
</TS>
