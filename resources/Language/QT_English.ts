<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AboutDlg</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <source>设备版本：</source>
        <translation>Device version:</translation>
    </message>
</context>
<context>
    <name>AdvDlg</name>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>主音量衰减值：</source>
        <translation>Main attenuation:</translation>
    </message>
    <message>
        <source>系统噪声门限：</source>
        <translation>Noise gate:</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>CH_Map_Button</name>
    <message>
        <source>空</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>前置</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>后置</source>
        <translation>Rear</translation>
    </message>
    <message>
        <source>中置</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>超低</source>
        <translation>Subwoofer</translation>
    </message>
    <message>
        <source>环绕</source>
        <translation>Surround</translation>
    </message>
    <message>
        <source>中频</source>
        <translation>Midrange</translation>
    </message>
    <message>
        <source>数据已加密</source>
        <translation>Data is encrypted</translation>
    </message>
</context>
<context>
    <name>CH_OutRoute</name>
    <message>
        <source>独奏</source>
        <translation>Solo</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>DataCommunication</name>
    <message>
        <source>连接Usb</source>
        <translation>Connect Usb</translation>
    </message>
    <message>
        <source>擦除中...</source>
        <translation>Erase...</translation>
    </message>
</context>
<context>
    <name>DefaultSourceDlg</name>
    <message>
        <source>开机默认音源</source>
        <translation>Boot default source</translation>
    </message>
    <message>
        <source>请选择开机默认音源：</source>
        <translation>Please select the default source for powering up:</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi.Level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>AUX</translation>
    </message>
    <message>
        <source>光纤</source>
        <translation>Optical</translation>
    </message>
    <message>
        <source>同轴</source>
        <translation>Coaxial</translation>
    </message>
    <message>
        <source>播放器</source>
        <translation>Player</translation>
    </message>
</context>
<context>
    <name>DelayDlg</name>
    <message>
        <source>延时设置</source>
        <translation>Delay settings</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>厘米</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>英寸</source>
        <translation>inch</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
</context>
<context>
    <name>EQFilter</name>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>EncryPwd_Dlg</name>
    <message>
        <source>加密</source>
        <translation>Encrypt</translation>
    </message>
    <message>
        <source>解密</source>
        <translation>Decrypt</translation>
    </message>
    <message>
        <source>输入密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>清除数据</source>
        <translation>Clear data</translation>
    </message>
    <message>
        <source>密码不能为空！</source>
        <translation>The password cannot be empty!</translation>
    </message>
    <message>
        <source>请输入6位字符~</source>
        <translation>Please enter 6 characters~</translation>
    </message>
    <message>
        <source>密码错误!</source>
        <translation>Wrong password!</translation>
    </message>
    <message>
        <source>是否清除所有通道的数据？</source>
        <translation>Clear the data of all channels?</translation>
    </message>
</context>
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
    <name>HLP_Dlg</name>
    <message>
        <source>空</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>宁克-锐</source>
        <translation>Link-Ril</translation>
    </message>
    <message>
        <source>巴特沃斯</source>
        <translation>Butter-W</translation>
    </message>
    <message>
        <source>贝塞尔</source>
        <translation>Bessel</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>高通频率</source>
        <translation>Hi-P Freq</translation>
    </message>
    <message>
        <source>频率：</source>
        <translation>Freq:</translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>高通类型</source>
        <translation>Hi-P Type</translation>
    </message>
    <message>
        <source>高通斜率</source>
        <translation>Hi-P Slope</translation>
    </message>
    <message>
        <source>斜率：</source>
        <translation>Slope:</translation>
    </message>
</context>
<context>
    <name>InputSourceDlg</name>
    <message>
        <source>高电平</source>
        <translation>Hi.Level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>AUX</translation>
    </message>
    <message>
        <source>光纤</source>
        <translation>Optical</translation>
    </message>
    <message>
        <source>同轴</source>
        <translation>Coaxial</translation>
    </message>
    <message>
        <source>蓝牙</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>播放器</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>与主音源冲突不可用</source>
        <translation>Source conflict</translation>
    </message>
</context>
<context>
    <name>Korrin</name>
    <message>
        <source>Tarsel</source>
        <translation>Tarsel</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>选项</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connect</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay </translation>
    </message>
    <message>
        <source>混音</source>
        <translation>Mixer </translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>Encrypt</translation>
    </message>
    <message>
        <source>解密</source>
        <translation>Decrypt</translation>
    </message>
    <message>
        <source>数据已加密</source>
        <translation>Data is encrypted</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>当前音效：</source>
        <translation>Current preset: </translation>
    </message>
    <message>
        <source>空</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>前左高频</source>
        <translation>FL-Tweeter</translation>
    </message>
    <message>
        <source>前左中频</source>
        <translation>FL-Midrange</translation>
    </message>
    <message>
        <source>前左低频</source>
        <translation>FL-Woofer</translation>
    </message>
    <message>
        <source>前左中高</source>
        <translation>FL-M &amp;&amp; T</translation>
    </message>
    <message>
        <source>前左中低</source>
        <translation>FL-M &amp;&amp; WF</translation>
    </message>
    <message>
        <source>前左全频</source>
        <translation>FL-Full</translation>
    </message>
    <message>
        <source>前右高频</source>
        <translation>FR-Tweeter</translation>
    </message>
    <message>
        <source>前右中频</source>
        <translation>FR-Midrange</translation>
    </message>
    <message>
        <source>前右低频</source>
        <translation>FR-Woofer</translation>
    </message>
    <message>
        <source>前右中高</source>
        <translation>FR-M &amp;&amp; T</translation>
    </message>
    <message>
        <source>前右中低</source>
        <translation>FR-M &amp;&amp; WF</translation>
    </message>
    <message>
        <source>前右全频</source>
        <translation>FR-Full</translation>
    </message>
    <message>
        <source>后左高频</source>
        <translation>RL-Tweeter</translation>
    </message>
    <message>
        <source>后左低频</source>
        <translation>RL-Woofer</translation>
    </message>
    <message>
        <source>后左全频</source>
        <translation>RL-Full</translation>
    </message>
    <message>
        <source>后右高频</source>
        <translation>RR-Tweeter</translation>
    </message>
    <message>
        <source>后右低频</source>
        <translation>RR-Woofer</translation>
    </message>
    <message>
        <source>后右全频</source>
        <translation>RR-Full</translation>
    </message>
    <message>
        <source>前中置高频</source>
        <translation>F/C-Tweeter</translation>
    </message>
    <message>
        <source>前中置中频</source>
        <translation>F/C-Midrange</translation>
    </message>
    <message>
        <source>后中置高频</source>
        <translation>R/C-Tweeter</translation>
    </message>
    <message>
        <source>左超低频</source>
        <translation>L-Subwoofer</translation>
    </message>
    <message>
        <source>右超低频</source>
        <translation>R-Subwoofer</translation>
    </message>
    <message>
        <source>超低频</source>
        <translation>C-Subwoofer</translation>
    </message>
    <message>
        <source>后左中频</source>
        <translation>R/L-Midrange</translation>
    </message>
    <message>
        <source>后右中频</source>
        <translation>R/R-Midrange</translation>
    </message>
    <message>
        <source>左环绕</source>
        <translation>L-Surround</translation>
    </message>
    <message>
        <source>右环绕</source>
        <translation>R-Surround</translation>
    </message>
    <message>
        <source>后中置中频</source>
        <translation>R/C-Midrange</translation>
    </message>
    <message>
        <source>后左中低</source>
        <translation>R/L-Woofer</translation>
    </message>
    <message>
        <source>后右中低</source>
        <translation>R/R-Woofer</translation>
    </message>
    <message>
        <source>未找到设备！</source>
        <translation>No devices found!</translation>
    </message>
    <message>
        <source>USB连接已断开！</source>
        <translation>USB disconnected!</translation>
    </message>
    <message>
        <source>固件更新失败</source>
        <translation>Firmware update failed</translation>
    </message>
    <message>
        <source>确认重置所有均衡？</source>
        <translation>Reset all EQ bands?</translation>
    </message>
    <message>
        <source>是否直通所有均衡?</source>
        <translation>Bypass all EQ bands?</translation>
    </message>
    <message>
        <source>是否恢复所有均衡?</source>
        <translation>Restore all EQ bands?</translation>
    </message>
    <message>
        <source>确认PEQ转GEQ模式？</source>
        <translation>Switch from PEQ to GEQ mode?</translation>
    </message>
    <message>
        <source>确认GEQ转PEQ模式？</source>
        <translation>Switch from GEQ to PEQ mode?</translation>
    </message>
    <message>
        <source>输出配置清空或恢复默认</source>
        <translation>Clear the output configuration or restore the defaults?</translation>
    </message>
    <message>
        <source>固件更新完成！</source>
        <translation>Firmware update completed!</translation>
    </message>
    <message>
        <source>找到的设备：%1</source>
        <translation>Device found: %1</translation>
    </message>
    <message>
        <source>桌面会话结束，固件更新已中止，处理器固件不完整。</source>
        <translation>The desktop session ended: the firmware update was stopped and the processor&apos;s firmware is incomplete.</translation>
    </message>
    <message>
        <source>固件更新中，已拒绝注销或关机，请等待更新完成！</source>
        <translation>The firmware is being updated: logging out or shutting down was refused. Please wait until the update has finished!</translation>
    </message>
    <message>
        <source>第%1组预置场景存储未完成，处理器中的该预置不完整！</source>
        <translation>Preset %1 was not stored completely: the processor holds it incomplete!</translation>
    </message>
    <message>
        <source>第%1组预置场景存储未完成，处理器中的该预置未改变！</source>
        <translation>Preset %1 was not stored: the processor&apos;s preset is unchanged!</translation>
    </message>
    <message>
        <source>第%1组预置场景删除未完成，处理器中的该预置未改变！</source>
        <translation>Preset %1 was not deleted: the processor&apos;s preset is unchanged!</translation>
    </message>
    <message>
        <source>第%1组预置场景调用未完成，处理器中的场景不完整，与显示的不同！</source>
        <translation>Preset %1 was not recalled completely: the processor&apos;s scene is incomplete and differs from the one shown!</translation>
    </message>
    <message>
        <source>第%1组预置场景删除未完成，处理器可能只完成了其中一部分！</source>
        <translation>Preset %1 was not deleted completely: the processor may have taken only part of it!</translation>
    </message>
    <message>
        <source>场景文件未发送完成，处理器中的场景不完整！</source>
        <translation>The scene file was not sent completely: the processor&apos;s scene is incomplete!</translation>
    </message>
    <message>
        <source>场景文件未发送，处理器中的场景未改变！</source>
        <translation>The scene file was not sent: the processor&apos;s scene is unchanged!</translation>
    </message>
    <message>
        <source>整机场景未发送完成，处理器中的场景和预置不完整！</source>
        <translation>The whole-device file was not sent completely: the processor&apos;s scene and presets are incomplete!</translation>
    </message>
    <message>
        <source>整机场景未发送，处理器未改变！</source>
        <translation>The whole-device file was not sent: the processor is unchanged!</translation>
    </message>
    <message>
        <source>清除数据未发送完成，处理器中的场景不完整！</source>
        <translation>The cleared data was not sent completely: the processor&apos;s scene is incomplete!</translation>
    </message>
    <message>
        <source>清除数据未发送，处理器中的场景未改变！</source>
        <translation>The cleared data was not sent: the processor&apos;s scene is unchanged!</translation>
    </message>
    <message>
        <source>恢复出厂设置未完成，处理器可能已恢复出厂设置！</source>
        <translation>The factory reset was not completed: the processor may have been reset to its factory settings!</translation>
    </message>
</context>
<context>
    <name>LoadDisplayDlg</name>
    <message>
        <source>数据加载中</source>
        <translation>Data loading</translation>
    </message>
</context>
<context>
    <name>MCUPresetDlg</name>
    <message>
        <source>预置</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>调用</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>存储</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>MCUPreset_Load_Save_Dlg</name>
    <message>
        <source>预置</source>
        <translation>Preset </translation>
    </message>
    <message>
        <source>注：鼠标右键可删除内置音效。</source>
        <translation>Note: right-click a preset to delete it.</translation>
    </message>
    <message>
        <source>另存为机器预置场景</source>
        <translation>Save as device preset</translation>
    </message>
    <message>
        <source>加载机器预置场景</source>
        <translation>Load device preset</translation>
    </message>
    <message>
        <source>未连接设备！</source>
        <translation>No device connected!</translation>
    </message>
    <message>
        <source>是否删除第</source>
        <translation>Delete preset </translation>
    </message>
    <message>
        <source>组预置场景？</source>
        <translation>?</translation>
    </message>
    <message>
        <source>未找到设备！</source>
        <translation>No devices found!</translation>
    </message>
</context>
<context>
    <name>MainGain_Dlg</name>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>MixControl</name>
    <message>
        <source>高电平</source>
        <translation>Hi.Level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>AUX</translation>
    </message>
    <message>
        <source>光纤/同轴左</source>
        <translation>Opt/Coa-L</translation>
    </message>
    <message>
        <source>光纤/同轴右</source>
        <translation>Opt/Coa-R</translation>
    </message>
    <message>
        <source>蓝牙左</source>
        <translation>BLE-L</translation>
    </message>
    <message>
        <source>蓝牙右</source>
        <translation>BLE-R</translation>
    </message>
    <message>
        <source>播放器左</source>
        <translation>Player-L</translation>
    </message>
    <message>
        <source>播放器右</source>
        <translation>Player-R</translation>
    </message>
</context>
<context>
    <name>MixInputDlg</name>
    <message>
        <source>混音混频</source>
        <translation>Mixer</translation>
    </message>
    <message>
        <source>混音&amp;混频设置</source>
        <translation>Mix &amp; mixing setting</translation>
    </message>
</context>
<context>
    <name>NewDelayDlg</name>
    <message>
        <source>延时调节</source>
        <translation>Delay adjustment</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>是否重置延时联调设置？</source>
        <translation>Whether to reset the time delay alignment Settings?</translation>
    </message>
    <message>
        <source>数据已加密</source>
        <translation>Data is encrypted</translation>
    </message>
</context>
<context>
    <name>NumSpin</name>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>恢复出厂</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>检测到数据错误！</source>
        <translation>Data error detected!</translation>
    </message>
    <message>
        <source>Pos数据错误：</source>
        <translation>Pos data error:</translation>
    </message>
    <message>
        <source>Q值</source>
        <translation>Q </translation>
    </message>
    <message>
        <source>EQ频率</source>
        <translation>EQ Freq </translation>
    </message>
    <message>
        <source>EQ增益</source>
        <translation>EQ gain </translation>
    </message>
    <message>
        <source>通道音量</source>
        <translation>Channel volume </translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay </translation>
    </message>
    <message>
        <source>高低通频率</source>
        <translation>HL-Freq </translation>
    </message>
    <message>
        <source>主音量</source>
        <translation>Master volume </translation>
    </message>
    <message>
        <source>混音</source>
        <translation>Mixer </translation>
    </message>
    <message>
        <source>低音相位</source>
        <translation>Bass phase</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>OptionsMenuBtn</name>
    <message>
        <source>English</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>恢复出厂设置</source>
        <translation>Restore factory settings</translation>
    </message>
    <message>
        <source>开机默认音源</source>
        <translation>Boot default source</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>是否恢复出厂设置？</source>
        <translation>Are factory settings restored?</translation>
    </message>
    <message>
        <source>未找到设备！</source>
        <translation>No devices found!</translation>
    </message>
</context>
<context>
    <name>PresetFileBtn</name>
    <message>
        <source>加载 电脑上场景文件</source>
        <translation>Load PC Preset</translation>
    </message>
    <message>
        <source>另存为 电脑上场景文件</source>
        <translation>Save As PC Preset</translation>
    </message>
    <message>
        <source>加载 整机场景</source>
        <translation>Load All Presets</translation>
    </message>
    <message>
        <source>保存 整机场景</source>
        <translation>Save All Presets</translation>
    </message>
    <message>
        <source>打开电脑上的场景文件</source>
        <translation>Load PC Preset</translation>
    </message>
    <message>
        <source>另存为电脑上的场景文件</source>
        <translation>Save As PC Preset</translation>
    </message>
    <message>
        <source>打开电脑上整机场景</source>
        <translation>Load PC Preset</translation>
    </message>
    <message>
        <source>保存整机场景</source>
        <translation>Save All Presets</translation>
    </message>
    <message>
        <source>场景文件错误！</source>
        <translation>Preset error!</translation>
    </message>
    <message>
        <source>加载整机场景错误！</source>
        <translation>Load All Presets Error!</translation>
    </message>
    <message>
        <source>保存场景成功！</source>
        <translation>Save As PC Preset Success!</translation>
    </message>
    <message>
        <source>另存为电脑上场景保存错误！</source>
        <translation>Save As PC Preset error!</translation>
    </message>
    <message>
        <source>保存整机场景成功！</source>
        <translation>Save All Presets Success!</translation>
    </message>
    <message>
        <source>保存整机场景错误！</source>
        <translation>Save All Presets Error!</translation>
    </message>
    <message>
        <source>文件“%1”已存在，是否替换？</source>
        <translation>The file &quot;%1&quot; already exists. Replace it?</translation>
    </message>
</context>
<context>
    <name>QCustomProgressbar</name>
    <message>
        <source>数据处理中</source>
        <translation>Data processing</translation>
    </message>
</context>
<context>
    <name>QMsgBox</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>固件更新失败</source>
        <translation>Firmware update failed</translation>
    </message>
    <message>
        <source>固件更新成功</source>
        <translation>Firmware update completed</translation>
    </message>
    <message>
        <source>USB连接已断开</source>
        <translation>USB disconnected! </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>SaveDlg</name>
    <message>
        <source>请输入场景名</source>
        <translation>Enter the scene name</translation>
    </message>
    <message>
        <source>序号:</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>名称不能为空！</source>
        <translation>The name cannot be empty!</translation>
    </message>
    <message>
        <source>字符长度错误！</source>
        <translation>Wrong name length!</translation>
    </message>
</context>
<context>
    <name>SceneJobRefusal</name>
    <message>
        <source>正在读取处理器数据，请稍候！</source>
        <translation>The processor&apos;s data are still being read, please wait!</translation>
    </message>
    <message>
        <source>预置场景正在处理中，请稍候！</source>
        <translation>A device preset request is still under way, please wait!</translation>
    </message>
    <message>
        <source>场景文件正在发送中，请稍候！</source>
        <translation>A scene file is still being sent, please wait!</translation>
    </message>
    <message>
        <source>整机场景正在发送中，请稍候！</source>
        <translation>A whole-device file is still being sent, please wait!</translation>
    </message>
    <message>
        <source>恢复出厂设置正在处理中，请稍候！</source>
        <translation>A factory reset is still under way, please wait!</translation>
    </message>
    <message>
        <source>清除数据正在处理中，请稍候！</source>
        <translation>The cleared data are still being sent, please wait!</translation>
    </message>
    <message>
        <source>整机场景正在读取中，请稍候！</source>
        <translation>The whole device is still being read, please wait!</translation>
    </message>
</context>
<context>
    <name>UpgradeDlg</name>
    <message>
        <source>固件更新</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请选择固件文件</source>
        <translation>Please select the firmware file</translation>
    </message>
    <message>
        <source>文件不存在！</source>
        <translation>file does not exist!</translation>
    </message>
    <message>
        <source>更新固件错误!</source>
        <translation>Update firmware error!</translation>
    </message>
    <message>
        <source>没有连接可以打开！</source>
        <translation>No connection can be opened!</translation>
    </message>
</context>
<context>
    <name>UpgradeProcessDlg</name>
    <message>
        <source>固件升级中，请勿关闭</source>
        <translation>Do not close during firmware upgrade</translation>
    </message>
    <message>
        <source>固件升级中，请勿关闭！</source>
        <translation>Do not close during firmware upgrade!</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>固件升级中，当前进度：%1</source>
        <translation>Firmware is being updated : %1</translation>
    </message>
    <message>
        <source>固件更新中，禁止关闭进度窗口···</source>
        <translation>In the firmware update, it is forbidden to close the progress window···</translation>
    </message>
</context>
</TS>
