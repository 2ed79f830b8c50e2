<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>EditJournal</name>
    <message>
        <location filename="../../library/journalrollback.cpp" line="19"/>
        <source>The index file cannot be opened.</source>
        <translation>无法打开索引文件。</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="30"/>
        <source>The edit journal cannot be read.</source>
        <translation>无法读取编辑日志。</translation>
    </message>
    <message>
        <location filename="../../library/editjournal.cpp" line="73"/>
        <source>%1 is left from an edit that was cut short; open the library again to undo that edit first.</source>
        <translation>%1 是一次中断的编辑留下的；请先重新打开数据文件，撤销那次编辑。</translation>
    </message>
    <message>
        <location filename="../../library/editjournal.cpp" line="101"/>
        <location filename="../../library/editjournal.cpp" line="147"/>
        <source>%1 cannot be read.</source>
        <translation>无法读取 %1。</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="58"/>
        <source>%1, not an edit journal; the library cannot be changed while it is there.</source>
        <translation>%1，不是编辑日志；它存在时无法修改数据文件。</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="82"/>
        <source>%1 holds an interrupted edit that cannot be undone: %2</source>
        <translation>%1 记录了一次中断的编辑，但无法撤销：%2</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="102"/>
        <source>%1 does not belong to the library and index now in place, and it cannot be moved aside: %2</source>
        <translation>%1 不属于现在的数据文件和索引文件，而且无法移到一旁：%2</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="111"/>
        <source>%1 was left by an edit that was cut short, made by an earlier version of this program: it does not say which files it belongs to (%2 may have been replaced since).</source>
        <translation>%1 是本程序的早期版本一次中断的编辑留下的：它没有记录属于哪些文件（%2 之后可能已被替换）。</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="116"/>
        <source>%1 was left by an edit that was cut short, but %2 has been replaced since (a backup or another library copied over it).</source>
        <translation>%1 是一次中断的编辑留下的，但 %2 之后已被替换（被备份或另一个数据文件覆盖）。</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="121"/>
        <source> The journal was not played back and was moved aside to %1; the library was not changed.</source>
        <translation>编辑日志没有回放，已移到 %1；数据文件没有改动。</translation>
    </message>
    <message>
        <location filename="../../library/journalrollback.cpp" line="129"/>
        <source>%1 holds an interrupted edit that could not be undone: %2</source>
        <translation>%1 记录了一次中断的编辑，撤销失败：%2</translation>
    </message>
</context>
<context>
    <name>EditLock</name>
    <message>
        <location filename="../../library/editlock.cpp" line="41"/>
        <source>%1 is a symbolic link, not a lock file: remove it and try again.</source>
        <translation>%1 是符号链接，不是锁文件：请删除它后再试。</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="45"/>
        <source>%1 is %2, not a lock file: remove it and try again.</source>
        <translation>%1 是%2，不是锁文件：请删除它后再试。</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="48"/>
        <source>a directory</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="49"/>
        <source>not a regular file</source>
        <translation>特殊文件</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="59"/>
        <source>The folder %1 does not exist.</source>
        <translation>文件夹 %1 不存在。</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="61"/>
        <source>%1: the lock file %2 cannot be made in the folder %3 (%4); nothing was changed.</source>
        <translation>%1：无法在文件夹 %3 中建立锁文件 %2（%4）；没有任何改动。</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="65"/>
        <source>the system gives no reason</source>
        <translation>系统没有给出原因</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="117"/>
        <source>%1 is being changed by another program (%2, process %3); try again when it has finished.</source>
        <translation>%1 正在被另一个程序修改（%2，进程 %3）；请等它完成后再试。</translation>
    </message>
    <message>
        <location filename="../../library/editlock.cpp" line="121"/>
        <source>unnamed</source>
        <translation>未命名</translation>
    </message>
</context>
<context>
    <name>FolderDialog</name>
    <message>
        <location filename="../../editing/folderdialog.cpp" line="18"/>
        <source>新建文件夹</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <location filename="../../editing/folderdialog.cpp" line="19"/>
        <source>文件夹“%1”不存在。要建立它吗？</source>
        <translation>文件夹“%1”不存在。要建立它吗？</translation>
    </message>
    <message>
        <location filename="../../editing/folderdialog.cpp" line="39"/>
        <source>无法建立文件夹“%1”。</source>
        <translation>无法建立文件夹“%1”。</translation>
    </message>
</context>
<context>
    <name>GridContextMenu</name>
    <message>
        <location filename="../../viewer/gridcontextmenu.cpp" line="26"/>
        <location filename="../../viewer/gridcontextmenu.cpp" line="78"/>
        <location filename="../../viewer/gridcontextmenu.cpp" line="83"/>
        <source>Copy to library…</source>
        <translation>复制到数据文件…</translation>
    </message>
    <message>
        <location filename="../../viewer/gridcontextmenu.cpp" line="27"/>
        <location filename="../../viewer/gridcontextmenu.cpp" line="120"/>
        <source>Export selection…</source>
        <translation>导出所选图片…</translation>
    </message>
    <message>
        <location filename="../../viewer/gridcontextmenu.cpp" line="29"/>
        <source>Delete selection</source>
        <translation>删除所选图片</translation>
    </message>
    <message>
        <location filename="../../viewer/gridcontextmenu.cpp" line="30"/>
        <source>Blank selection</source>
        <translation>清空所选图片</translation>
    </message>
    <message>
        <location filename="../../viewer/gridcontextmenu.cpp" line="84"/>
        <source>Insert as image number (empty: behind the last image):</source>
        <translation>插入为第几号图片（留空：添加到最后）：</translation>
    </message>
    <message>
        <location filename="../../viewer/gridcontextmenu.cpp" line="102"/>
        <source>%1 is read-only</source>
        <translation>%1 是只读的</translation>
    </message>
    <message numerus="yes">
        <location filename="../../viewer/gridcontextmenu.cpp" line="111"/>
        <source>%n image(s) copied</source>
        <translation>
            <numerusform>已复制 %n 张图片</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../viewer/gridcontextmenu.cpp" line="112"/>
        <source>Nothing was copied</source>
        <translation>没有复制任何图片</translation>
    </message>
</context>
<context>
    <name>LibraryEdit</name>
    <message>
        <location filename="../../library/libraryedit.cpp" line="48"/>
        <source>%1 was changed by another program since it was read. It has been read again and nothing was changed: check the image numbers and try again.</source>
        <translation>%1 在读取之后被另一个程序修改过。已重新读取，没有做任何改动：请核对图片编号后再试。</translation>
    </message>
</context>
<context>
    <name>PicturePicker</name>
    <message>
        <location filename="../../editing/picturepicker.cpp" line="20"/>
        <source>图片 (%1)</source>
        <translation>图片 (%1)</translation>
    </message>
    <message>
        <location filename="../../editing/picturepicker.cpp" line="20"/>
        <source>所有文件 (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <location filename="../../editing/picturepicker.cpp" line="62"/>
        <source>空图片（0 字节）</source>
        <translation>空图片（0 字节）</translation>
    </message>
</context>
<context>
    <name>TFormMain</name>
    <message>
        <location filename="../../viewer/viewertexts.h" line="37"/>
        <source>内存不足</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="38"/>
        <source>意外的错误</source>
        <translation>意外的错误</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="44"/>
        <source>用“...”按钮打开数据文件</source>
        <translation>用“...”按钮打开数据文件</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="45"/>
        <source>图片信息</source>
        <translation>图片信息</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="52"/>
        <source>显示</source>
        <translation>显示</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="53"/>
        <source>适应窗口</source>
        <translation>适应窗口</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="54"/>
        <source>显示透明色</source>
        <translation>显示透明色</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="55"/>
        <source>跳过极小的图片</source>
        <translation>跳过极小的图片</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="56"/>
        <source>显示鼠标处的像素</source>
        <translation>显示鼠标处的像素</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="57"/>
        <source>显示坐标原点</source>
        <translation>显示坐标原点</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="58"/>
        <source>按坐标原点对齐</source>
        <translation>按坐标原点对齐</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="59"/>
        <source>淡显上一帧</source>
        <translation>淡显上一帧</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="60"/>
        <source>每秒帧数：</source>
        <translation>每秒帧数：</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="61"/>
        <source>从：</source>
        <translation>从：</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="62"/>
        <source>到：</source>
        <translation>到：</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="63"/>
        <source>循环</source>
        <translation>循环</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="23"/>
        <source>打开数据文件</source>
        <translation>打开数据文件</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="24"/>
        <source>数据文件 (*.wil)</source>
        <translation>数据文件 (*.wil)</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="25"/>
        <source>所有文件 (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="26"/>
        <source>保存图片</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="39"/>
        <source>这是当前打开的数据文件本身</source>
        <translation>这是当前打开的数据文件本身</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="40"/>
        <source>图片 %1 无法解码</source>
        <translation>图片 %1 无法解码</translation>
    </message>
    <message>
        <location filename="../../viewer/viewertexts.h" line="28"/>
        <source>载入图片</source>
        <translation>载入图片</translation>
    </message>
</context>
<context>
    <name>TFormadd</name>
    <message>
        <location filename="../../editing/addpicform.cpp" line="26"/>
        <source>批量导入图片</source>
        <translation>批量导入图片</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="29"/>
        <source>导入内容</source>
        <translation>导入内容</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="30"/>
        <source>图片和坐标</source>
        <translation>图片和坐标</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="31"/>
        <source>仅图片</source>
        <translation>仅图片</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="32"/>
        <source>仅坐标</source>
        <translation>仅坐标</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="41"/>
        <source>用“...”按钮选择文件夹</source>
        <translation>用“...”按钮选择文件夹</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="49"/>
        <source>编号范围</source>
        <translation>编号范围</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="53"/>
        <source>起始：</source>
        <translation>起始：</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="55"/>
        <source>结束：</source>
        <translation>结束：</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="59"/>
        <source>导入方式</source>
        <translation>导入方式</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="60"/>
        <source>追加到末尾</source>
        <translation>追加到末尾</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="61"/>
        <source>插入到起始编号前</source>
        <translation>插入到起始编号前</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="62"/>
        <source>替换编号范围</source>
        <translation>替换编号范围</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="69"/>
        <source>坐标</source>
        <translation>坐标</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="70"/>
        <source>使用坐标文件</source>
        <translation>使用坐标文件</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="71"/>
        <source>统一坐标 (x,y)：</source>
        <translation>统一坐标 (x,y)：</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="79"/>
        <source>压缩新图片</source>
        <translation>压缩新图片</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="81"/>
        <source>保留图片的16位颜色，数据文件更小</source>
        <translation>保留图片的16位颜色，数据文件更小</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="83"/>
        <source>开始导入</source>
        <translation>开始导入</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="84"/>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../../editing/addpicform.cpp" line="120"/>
        <source>选择图片所在的文件夹</source>
        <translation>选择图片所在的文件夹</translation>
    </message>
</context>
<context>
    <name>TFormaddone</name>
    <message>
        <location filename="../../editing/addoneform.cpp" line="29"/>
        <source>添加图片</source>
        <translation>添加图片</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="32"/>
        <source>图片文件：</source>
        <translation>图片文件：</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="34"/>
        <source>用“...”按钮选择图片文件</source>
        <translation>用“...”按钮选择图片文件</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="39"/>
        <source>位置</source>
        <translation>位置</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="40"/>
        <source>加在最后</source>
        <translation>加在最后</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="42"/>
        <source>插入到当前图片之前</source>
        <translation>插入到当前图片之前</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="47"/>
        <source>坐标</source>
        <translation>坐标</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="54"/>
        <source>压缩新图片</source>
        <translation>压缩新图片</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="56"/>
        <source>保留图片的16位颜色，数据文件更小</source>
        <translation>保留图片的16位颜色，数据文件更小</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="60"/>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="62"/>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../../editing/addoneform.cpp" line="87"/>
        <source>选择图片</source>
        <translation>选择图片</translation>
    </message>
</context>
<context>
    <name>TFormdel</name>
    <message>
        <location filename="../../editing/delform.cpp" line="20"/>
        <source>删除图片</source>
        <translation>删除图片</translation>
    </message>
    <message>
        <location filename="../../editing/delform.cpp" line="27"/>
        <source>删除图片（后面的图片前移）</source>
        <translation>删除图片（后面的图片前移）</translation>
    </message>
    <message>
        <location filename="../../editing/delform.cpp" line="30"/>
        <source>清空图片（保留编号和坐标）</source>
        <translation>清空图片（保留编号和坐标）</translation>
    </message>
    <message>
        <location filename="../../editing/delform.cpp" line="36"/>
        <source>开始</source>
        <translation>开始</translation>
    </message>
    <message>
        <location filename="../../editing/delform.cpp" line="39"/>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../../editing/delform.cpp" line="43"/>
        <source>起始编号：</source>
        <translation>起始编号：</translation>
    </message>
    <message>
        <location filename="../../editing/delform.cpp" line="44"/>
        <source>结束编号：</source>
        <translation>结束编号：</translation>
    </message>
</context>
<context>
    <name>TFormnew</name>
    <message>
        <location filename="../../editing/newform.cpp" line="25"/>
        <location filename="../../editing/newform.cpp" line="104"/>
        <source>新建数据文件</source>
        <translation>新建数据文件</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="29"/>
        <source>用“...”按钮选择文件夹</source>
        <translation>用“...”按钮选择文件夹</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="33"/>
        <source>用“...”按钮选择新数据文件的名字</source>
        <translation>用“...”按钮选择新数据文件的名字</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="37"/>
        <source>坐标</source>
        <translation>坐标</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="38"/>
        <source>使用坐标文件</source>
        <translation>使用坐标文件</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="40"/>
        <source>统一坐标：</source>
        <translation>统一坐标：</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="49"/>
        <source>调色板</source>
        <translation>调色板</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="50"/>
        <source>系统调色板</source>
        <translation>系统调色板</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="52"/>
        <source>第一张图片的调色板</source>
        <translation>第一张图片的调色板</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="57"/>
        <source>压缩新图片</source>
        <translation>压缩新图片</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="59"/>
        <source>保留图片的16位颜色，数据文件更小</source>
        <translation>保留图片的16位颜色，数据文件更小</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="63"/>
        <source>开始</source>
        <translation>开始</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="65"/>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="74"/>
        <source>图片所在文件夹：</source>
        <translation>图片所在文件夹：</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="75"/>
        <source>新建数据文件：</source>
        <translation>新建数据文件：</translation>
    </message>
    <message>
        <location filename="../../editing/newform.cpp" line="96"/>
        <source>图片所在文件夹</source>
        <translation>图片所在文件夹</translation>
    </message>
</context>
<context>
    <name>TFormout</name>
    <message>
        <location filename="../../editing/outpicform.cpp" line="42"/>
        <source>BMP：16 位位图；PNG：32 位，黑色为透明</source>
        <translation>BMP：16 位位图；PNG：32 位，黑色为透明</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="61"/>
        <source>图片类型：</source>
        <translation>图片类型：</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="24"/>
        <source>批量导出图片</source>
        <translation>批量导出图片</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="29"/>
        <source>用“...”按钮选择文件夹</source>
        <translation>用“...”按钮选择文件夹</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="43"/>
        <source>导出</source>
        <translation>导出</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="45"/>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="54"/>
        <source>导出到：</source>
        <translation>导出到：</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="57"/>
        <source>起始编号：</source>
        <translation>起始编号：</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="59"/>
        <source>结束编号：</source>
        <translation>结束编号：</translation>
    </message>
    <message>
        <location filename="../../editing/outpicform.cpp" line="80"/>
        <source>选择导出的文件夹</source>
        <translation>选择导出的文件夹</translation>
    </message>
</context>
<context>
    <name>TWIL</name>
    <message>
        <location filename="../../library/mywilopen.cpp" line="61"/>
        <source>%1 %2: it cannot be opened as an image library.</source>
        <translation>%1 %2：无法作为图片数据文件打开。</translation>
    </message>
    <message>
        <location filename="../../library/mywilopen.cpp" line="85"/>
        <source>%1 is not an image library: it is too short to hold the header and the palette.</source>
        <translation>%1 不是图片数据文件：它太短，容不下文件头和调色板。</translation>
    </message>
    <message>
        <location filename="../../library/mywilopen.cpp" line="106"/>
        <source>%1 The library is open for reading only; &quot;wiltool check %2&quot; lists every problem.</source>
        <translation>%1 数据文件以只读方式打开；“wiltool check %2”可列出全部问题。</translation>
    </message>
    <message>
        <location filename="../../library/openrecovery.cpp" line="63"/>
        <source>An edit of %1 was interrupted before it was complete. It has been undone: the library is as it was before that edit.</source>
        <translation>%1 的一次编辑在完成前中断了。它已被撤销：数据文件恢复到那次编辑之前的样子。</translation>
    </message>
    <message>
        <location filename="../../library/indexreader.cpp" line="21"/>
        <source>The index file %1 is missing.</source>
        <translation>缺少索引文件 %1。</translation>
    </message>
    <message>
        <location filename="../../library/indexreader.cpp" line="22"/>
        <source>The index file %1 %2.</source>
        <translation>索引文件 %1 %2。</translation>
    </message>
    <message>
        <location filename="../../library/indexreader.cpp" line="26"/>
        <source>The index file cannot be read: %1</source>
        <translation>无法读取索引文件：%1</translation>
    </message>
    <message>
        <location filename="../../library/indexreader.cpp" line="37"/>
        <source>The index file %1 is shorter than its header (%2 bytes).</source>
        <translation>索引文件 %1 比它的文件头（%2 字节）还短。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="21"/>
        <source>%1: the image count of the %2 is negative (%3): the pair is inconsistent and cannot be changed.</source>
        <translation>%1：%2的图片数为负数（%3）：数据文件与索引文件不一致，无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="24"/>
        <source>library</source>
        <translation>数据文件</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="25"/>
        <source>index</source>
        <translation>索引文件</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="28"/>
        <source>%1: the entry of image %2 (%3) lies beyond the end of the library file: the pair is inconsistent and cannot be changed.</source>
        <translation>%1：图片 %2 的索引项（%3）超出了数据文件的末尾：数据文件与索引文件不一致，无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="35"/>
        <source>%1: the library counts %2 images and its index %3: the pair is inconsistent and cannot be changed.</source>
        <translation>%1：数据文件记有 %2 张图片，索引文件记有 %3 张：二者不一致，无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="43"/>
        <source>The index file %1 holds %2 of the library&apos;s %3 images: the library cannot be changed.</source>
        <translation>索引文件 %1 只有数据文件 %3 张图片中的 %2 张：无法修改数据文件。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="50"/>
        <source>%1: %2 images cannot fit in a library file of %3 bytes: the pair is inconsistent and cannot be changed.</source>
        <translation>%1：%3 字节的数据文件放不下 %2 张图片：数据文件与索引文件不一致，无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="57"/>
        <source>%1: the library counts no image but holds %2 bytes behind its header and palette: the pair is inconsistent and cannot be changed.</source>
        <translation>%1：数据文件记有 0 张图片，文件头和调色板之后却还有 %2 字节：数据文件与索引文件不一致，无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="70"/>
        <source>%1: the entry of image %2 (%3) points into the header and palette: the pair is inconsistent and cannot be changed.</source>
        <translation>%1：图片 %2 的索引项（%3）指向文件头和调色板之内：数据文件与索引文件不一致，无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/pairconsistency.cpp" line="80"/>
        <source>%1: the first record in the file (image %2&apos;s) is at %3, not where the header and palette end (%4): the pair is inconsistent and cannot be changed.</source>
        <translation>%1：文件中的第一条记录（图片 %2 的）位于 %3，而不是文件头和调色板结束处（%4）：数据文件与索引文件不一致，无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/mywilopen.cpp" line="231"/>
        <source>No library is open.</source>
        <translation>没有打开数据文件。</translation>
    </message>
    <message>
        <location filename="../../library/mywilopen.cpp" line="235"/>
        <source>%1 is open for reading only: it cannot be changed.</source>
        <translation>%1 以只读方式打开：无法修改。</translation>
    </message>
    <message>
        <location filename="../../library/mywilopen.cpp" line="239"/>
        <source>%1: libraries of run-length records cannot be changed.</source>
        <translation>%1：无法修改行程编码记录的数据文件。</translation>
    </message>
    <message>
        <location filename="../../library/mywilwrite.cpp" line="25"/>
        <source>The picture is too large for a library record (%1 x %2).</source>
        <translation>图片太大，一条记录放不下（%1 x %2）。</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="136"/>
        <location filename="../../library/mywilwrite.cpp" line="79"/>
        <location filename="../../library/mywilwrite.cpp" line="137"/>
        <source>Too little memory for the picture.</source>
        <translation>内存不足，无法容纳这张图片。</translation>
    </message>
    <message>
        <location filename="../../library/mywilwrite.cpp" line="131"/>
        <source>%1 cannot be read.</source>
        <translation>无法读取 %1。</translation>
    </message>
    <message>
        <location filename="../../library/mywilwrite.cpp" line="185"/>
        <source>The record of image %1 lies outside the library file.</source>
        <translation>图片 %1 的记录位于数据文件之外。</translation>
    </message>
    <message>
        <location filename="../../library/mywilwrite.cpp" line="147"/>
        <location filename="../../library/mywilwrite.cpp" line="158"/>
        <source> (the old value could not be put back: the next Open does)</source>
        <translation>（无法恢复原值：下次打开时会恢复）</translation>
    </message>
</context>
<context>
    <name>addone</name>
    <message>
        <location filename="../../editing/addone.cpp" line="16"/>
        <source>a picture of %1 x %2 is too large for a record</source>
        <translation>%1 x %2 的图片太大，一条记录放不下</translation>
    </message>
</context>
<context>
    <name>addpic</name>
    <message>
        <location filename="../../editing/addpic.cpp" line="59"/>
        <source>%1: no such folder</source>
        <translation>%1：文件夹不存在</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="75"/>
        <source>%1: cannot be opened again</source>
        <translation>%1：无法重新打开</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="124"/>
        <source>%1: a picture of %2 x %3 pixels does not fit a record</source>
        <translation>%1：%2 x %3 像素的图片放不进一条记录</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="266"/>
        <source>%1: no such file</source>
        <translation>%1：文件不存在</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="271"/>
        <source>too many images</source>
        <translation>图片太多</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="279"/>
        <source>%1 (the files could not all be put back as they were: the next Open undoes the edit)</source>
        <translation>%1（文件未能全部恢复原样：下次打开时会撤销这次编辑）</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="293"/>
        <source>%1: the library would grow beyond 2 GB</source>
        <translation>%1：数据文件将超过 2 GB</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="405"/>
        <location filename="../../editing/addpic.cpp" line="414"/>
        <source>image %1 cannot be replaced</source>
        <translation>无法替换图片 %1</translation>
    </message>
    <message>
        <location filename="../../editing/addpic.cpp" line="473"/>
        <source> (the old placements could not all be put back: the next Open does)</source>
        <translation>（原坐标未能全部恢复：下次打开时会恢复）</translation>
    </message>
</context>
<context>
    <name>copyimages</name>
    <message>
        <location filename="../../editing/copyimages.cpp" line="98"/>
        <source>both libraries must be open</source>
        <translation>两个数据文件都必须已打开</translation>
    </message>
    <message>
        <location filename="../../editing/copyimages.cpp" line="100"/>
        <source>%1 is the destination itself: images are copied between two libraries</source>
        <translation>%1 就是目标文件本身：图片只能在两个数据文件之间复制</translation>
    </message>
    <message>
        <location filename="../../editing/copyimages.cpp" line="129"/>
        <source>image %1 of %2 cannot be read: nothing was copied</source>
        <translation>%2 的图片 %1 无法读取：没有复制任何图片</translation>
    </message>
    <message>
        <location filename="../../editing/copyimages.cpp" line="168"/>
        <source>there is no image %1 to insert at</source>
        <translation>没有可插入的位置 %1</translation>
    </message>
</context>
<context>
    <name>del</name>
    <message>
        <location filename="../../editing/del.cpp" line="37"/>
        <source>%1: cannot be read</source>
        <translation>%1：无法读取</translation>
    </message>
    <message>
        <location filename="../../editing/del.cpp" line="78"/>
        <location filename="../../editing/del.cpp" line="188"/>
        <source>no library is open</source>
        <translation>没有打开数据文件</translation>
    </message>
    <message>
        <location filename="../../editing/del.cpp" line="84"/>
        <source>%1 is read-only</source>
        <translation>%1 是只读的</translation>
    </message>
    <message>
        <location filename="../../editing/del.cpp" line="101"/>
        <source>%1: the index does not match the library (images %2 to %3 lie outside it)</source>
        <translation>%1：索引文件与数据文件不符（图片 %2 到 %3 在数据文件之外）</translation>
    </message>
    <message>
        <location filename="../../editing/del.cpp" line="119"/>
        <source>%1: the record of image %2 lies among the records to be removed</source>
        <translation>%1：图片 %2 的记录位于要删除的记录之间</translation>
    </message>
    <message>
        <location filename="../../editing/del.cpp" line="133"/>
        <source>%1: too short</source>
        <translation>%1：文件太短</translation>
    </message>
    <message>
        <location filename="../../editing/del.cpp" line="180"/>
        <location filename="../../editing/del.cpp" line="227"/>
        <source>%1: cannot be reopened</source>
        <translation>%1：无法重新打开</translation>
    </message>
    <message>
        <location filename="../../editing/del.cpp" line="212"/>
        <source>image %1 cannot be blanked</source>
        <translation>无法清空图片 %1</translation>
    </message>
</context>
<context>
    <name>fileio</name>
    <message>
        <location filename="../../library/fileerrors.cpp" line="27"/>
        <source>the disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <location filename="../../library/fileops.cpp" line="80"/>
        <source>%1: cannot be written to the disk (%2)</source>
        <translation>%1：无法写入磁盘（%2）</translation>
    </message>
    <message>
        <location filename="../../library/fileops.cpp" line="107"/>
        <source>%1: cannot be replaced</source>
        <translation>%1：无法替换</translation>
    </message>
    <message>
        <location filename="../../library/fileops.cpp" line="109"/>
        <location filename="../../library/filereplace.cpp" line="139"/>
        <source>%1: cannot be replaced (%2)</source>
        <translation>%1：无法替换（%2）</translation>
    </message>
    <message>
        <location filename="../../library/fileops.cpp" line="138"/>
        <source>%1: the folder cannot be opened</source>
        <translation>%1：无法打开文件夹</translation>
    </message>
    <message>
        <location filename="../../library/regularfile.cpp" line="28"/>
        <location filename="../../library/regularfile.cpp" line="44"/>
        <source>does not exist</source>
        <translation>不存在</translation>
    </message>
    <message>
        <location filename="../../library/ownfiles.cpp" line="50"/>
        <location filename="../../library/ownfiles.cpp" line="153"/>
        <location filename="../../library/regularfile.cpp" line="30"/>
        <location filename="../../library/regularfile.cpp" line="50"/>
        <source>is a directory</source>
        <translation>是文件夹</translation>
    </message>
    <message>
        <location filename="../../library/ownfiles.cpp" line="56"/>
        <location filename="../../library/ownfiles.cpp" line="154"/>
        <location filename="../../library/regularfile.cpp" line="32"/>
        <location filename="../../library/regularfile.cpp" line="52"/>
        <source>is not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <location filename="../../library/regularfile.cpp" line="39"/>
        <source>is a loop of links</source>
        <translation>是循环的链接</translation>
    </message>
    <message>
        <location filename="../../library/regularfile.cpp" line="43"/>
        <source>is a link to a missing file</source>
        <translation>是指向不存在文件的链接</translation>
    </message>
    <message>
        <location filename="../../library/regularfile.cpp" line="46"/>
        <source>cannot be reached (%1)</source>
        <translation>无法访问（%1）</translation>
    </message>
    <message>
        <location filename="../../library/regularfile.cpp" line="76"/>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <location filename="../../library/diskspace.cpp" line="25"/>
        <source>it is not a folder</source>
        <translation>它不是文件夹</translation>
    </message>
    <message>
        <location filename="../../library/diskspace.cpp" line="27"/>
        <source>it is read-only</source>
        <translation>它是只读的</translation>
    </message>
    <message>
        <location filename="../../library/diskspace.cpp" line="39"/>
        <source>the reason is unknown</source>
        <translation>原因不明</translation>
    </message>
    <message>
        <location filename="../../library/diskspace.cpp" line="41"/>
        <source>No new file can be made in the folder %1 (%2); nothing was changed.</source>
        <translation>无法在文件夹 %1 中建立新文件（%2）；没有任何改动。</translation>
    </message>
    <message>
        <location filename="../../library/filereplace.cpp" line="77"/>
        <location filename="../../library/filereplace.cpp" line="157"/>
        <source>%1 is a directory</source>
        <translation>%1 是文件夹</translation>
    </message>
    <message>
        <location filename="../../library/filereplace.cpp" line="114"/>
        <location filename="../../library/filereplace.cpp" line="170"/>
        <source>%1: no file can be made in %2 (%3)</source>
        <translation>%1：无法在 %2 中建立文件（%3）</translation>
    </message>
    <message>
        <location filename="../../library/diskspace.cpp" line="75"/>
        <source>The disk is full: the edit needs %1 of free space in %2, and only %3 are free.</source>
        <translation>磁盘已满：这次编辑需要 %2 中有 %1 的可用空间，而只有 %3 可用。</translation>
    </message>
    <message>
        <location filename="../../library/diskspace.cpp" line="89"/>
        <source> Nothing was changed.</source>
        <translation>没有任何改动。</translation>
    </message>
    <message>
        <location filename="../../library/diskspace.cpp" line="99"/>
        <source> (the edit needs %1 of free space in %2)</source>
        <translation>（这次编辑需要 %2 中有 %1 的可用空间）</translation>
    </message>
    <message>
        <location filename="../../library/ownfiles.cpp" line="52"/>
        <source>is a symbolic link</source>
        <translation>是符号链接</translation>
    </message>
    <message>
        <location filename="../../library/ownfiles.cpp" line="70"/>
        <location filename="../../library/ownfiles.cpp" line="88"/>
        <source>already exists</source>
        <translation>已经存在</translation>
    </message>
    <message>
        <location filename="../../library/ownfiles.cpp" line="90"/>
        <source>%1 cannot be made: %2</source>
        <translation>无法建立 %1：%2</translation>
    </message>
    <message>
        <location filename="../../library/ownfiles.cpp" line="108"/>
        <source>%1 was replaced while it was made</source>
        <translation>%1 在建立过程中被替换了</translation>
    </message>
    <message>
        <location filename="../../library/ownfiles.cpp" line="140"/>
        <source>%1 is a symbolic link</source>
        <translation>%1 是符号链接</translation>
    </message>
</context>
<context>
    <name>library</name>
    <message>
        <location filename="../../library/rangetexts.cpp" line="8"/>
        <source>image %1 out of range: the library has no images</source>
        <translation>图片 %1 超出范围：数据文件中没有图片</translation>
    </message>
    <message>
        <location filename="../../library/rangetexts.cpp" line="11"/>
        <source>image %1 out of range (0-%2)</source>
        <translation>图片 %1 超出范围（0-%2）</translation>
    </message>
    <message>
        <location filename="../../library/rangetexts.cpp" line="17"/>
        <source>images %1-%2 out of range: the library has no images</source>
        <translation>图片 %1-%2 超出范围：数据文件中没有图片</translation>
    </message>
    <message>
        <location filename="../../library/rangetexts.cpp" line="21"/>
        <source>images %1-%2 out of range (0-%3)</source>
        <translation>图片 %1-%2 超出范围（0-%3）</translation>
    </message>
</context>
<context>
    <name>new</name>
    <message>
        <location filename="../../editing/new.cpp" line="48"/>
        <source>%1 has no colour table to take the palette from</source>
        <translation>%1 没有可用作调色板的颜色表</translation>
    </message>
    <message>
        <location filename="../../editing/new.cpp" line="139"/>
        <source>%1: a library cannot have its index&apos;s name</source>
        <translation>%1：数据文件不能与它的索引文件同名</translation>
    </message>
    <message>
        <location filename="../../editing/new.cpp" line="143"/>
        <source>%1: no such folder</source>
        <translation>%1：文件夹不存在</translation>
    </message>
    <message>
        <location filename="../../editing/new.cpp" line="176"/>
        <source>%1: cannot be opened</source>
        <translation>%1：无法打开</translation>
    </message>
</context>
<context>
    <name>outpic</name>
    <message>
        <location filename="../../editing/outpic.cpp" line="91"/>
        <source>%1: fewer than two lines</source>
        <translation>%1：不足两行</translation>
    </message>
    <message>
        <location filename="../../editing/exportpictures.cpp" line="315"/>
        <location filename="../../editing/outpic.cpp" line="161"/>
        <source>%1: no such folder</source>
        <translation>%1：文件夹不存在</translation>
    </message>
    <message>
        <location filename="../../editing/exportpictures.cpp" line="65"/>
        <source>%1 is a link: the placement files are not written through it</source>
        <translation>%1 是链接：坐标文件不会经由它写入</translation>
    </message>
    <message>
        <location filename="../../editing/exportpictures.cpp" line="69"/>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <location filename="../../editing/exportpictures.cpp" line="80"/>
        <source>%1%2: cannot be created (%3)</source>
        <translation>%1%2：无法建立（%3）</translation>
    </message>
    <message>
        <location filename="../../editing/exportpictures.cpp" line="272"/>
        <source>%1: too little memory to write it</source>
        <translation>%1：内存不足，无法写出</translation>
    </message>
</context>
<context>
    <name>pairswap</name>
    <message>
        <location filename="../../library/swaprecovery.cpp" line="60"/>
        <source>%1, not a replacement marker; the library cannot be changed while it is there.</source>
        <translation>%1，不是替换标记；它存在时无法修改数据文件。</translation>
    </message>
    <message>
        <location filename="../../library/swaprecovery.cpp" line="96"/>
        <source>%1 does not belong to the library and index now in place, and it cannot be moved aside: %2</source>
        <translation>%1 不属于现在的数据文件和索引文件，而且无法移到一旁：%2</translation>
    </message>
    <message>
        <location filename="../../library/swaprecovery.cpp" line="104"/>
        <source>%1 was left by a replacement of %2 that was cut short, but the files now in place are not those it was made for (a backup or another library copied over them). Nothing was moved back: the marker was moved aside to %3, and the scratch folder %4 it names is kept, as it may hold the only copy of the old library. The library was not changed.</source>
        <translation>%1 是 %2 的一次中断的替换留下的，但现在的文件已不是它所针对的文件（被备份或另一个数据文件覆盖）。没有移回任何文件：替换标记已移到 %3，它所指的临时文件夹 %4 予以保留，因为其中可能有旧数据文件仅存的副本。数据文件没有改动。</translation>
    </message>
    <message>
        <location filename="../../library/swaprecovery.cpp" line="119"/>
        <source>%1: an interrupted replacement of the library could not be undone (%2); the old library is kept in %3</source>
        <translation>%1：数据文件的一次中断的替换未能撤销（%2）；旧数据文件保存在 %3</translation>
    </message>
    <message>
        <location filename="../../library/pairswap.cpp" line="41"/>
        <source>%1: the new files must be made in a scratch folder beside it</source>
        <translation>%1：新文件必须建立在它旁边的临时文件夹中</translation>
    </message>
    <message>
        <location filename="../../library/pairswap.cpp" line="70"/>
        <source>%1 cannot be read.</source>
        <translation>无法读取 %1。</translation>
    </message>
    <message>
        <location filename="../../library/pairswap.cpp" line="85"/>
        <source>; it is not a replacement marker of this program, remove it to change the library</source>
        <translation>；它不是本程序的替换标记，删除它后才能修改数据文件</translation>
    </message>
    <message>
        <location filename="../../library/pairswap.cpp" line="104"/>
        <source>; %1. Opening the library again puts it back.</source>
        <translation>；%1。重新打开数据文件会把它恢复。</translation>
    </message>
</context>
<context>
    <name>pictureloader</name>
    <message>
        <location filename="../../editing/pictureloader.cpp" line="126"/>
        <source>%1: the picture is %2 x %3 pixels, beyond the limit of %4 x %4</source>
        <translation>%1：图片为 %2 x %3 像素，超出了 %4 x %4 的上限</translation>
    </message>
    <message>
        <location filename="../../editing/pictureloader.cpp" line="141"/>
        <source>%1: no such file</source>
        <translation>%1：文件不存在</translation>
    </message>
    <message>
        <location filename="../../editing/pictureloader.cpp" line="162"/>
        <source>%1 is damaged: its header claims %2 x %3 pixels, and the file holds %4 of the %5 bytes they need</source>
        <translation>%1 已损坏：文件头声称 %2 x %3 像素，而文件只有所需 %5 字节中的 %4 字节</translation>
    </message>
    <message>
        <location filename="../../editing/pictureloader.cpp" line="192"/>
        <source>%1 is damaged or not a picture: %2</source>
        <translation>%1 已损坏或不是图片：%2</translation>
    </message>
</context>
<context>
    <name>recordsplice</name>
    <message>
        <location filename="../../library/inplacesplice.cpp" line="38"/>
        <source>%1 (the files could not all be put back as they were: the next Open undoes the edit)</source>
        <translation>%1（文件未能全部恢复原样：下次打开时会撤销这次编辑）</translation>
    </message>
    <message>
        <location filename="../../library/spliceplan.cpp" line="72"/>
        <source>A record without bytes cannot be written.</source>
        <translation>无法写入没有字节的记录。</translation>
    </message>
    <message>
        <location filename="../../library/spliceplan.cpp" line="92"/>
        <source>Image %1 shares bytes with the images being replaced.</source>
        <translation>图片 %1 与要替换的图片共用字节。</translation>
    </message>
    <message>
        <location filename="../../library/spliceplan.cpp" line="99"/>
        <source>The record of image %1 lies outside the library file.</source>
        <translation>图片 %1 的记录位于数据文件之外。</translation>
    </message>
    <message>
        <location filename="../../library/spliceplan.cpp" line="109"/>
        <source>The library would grow beyond 2 GB, which its index cannot address.</source>
        <translation>数据文件将超过 2 GB，索引文件无法指向那么远。</translation>
    </message>
    <message>
        <location filename="../../library/spliceplan.cpp" line="132"/>
        <source>The index file %1 is missing.</source>
        <translation>缺少索引文件 %1。</translation>
    </message>
    <message>
        <location filename="../../library/spliceplan.cpp" line="57"/>
        <source>The index file %1 is shorter than its header.</source>
        <translation>索引文件 %1 比它的文件头还短。</translation>
    </message>
    <message>
        <location filename="../../library/spliceplan.cpp" line="44"/>
        <source>%1 cannot be read.</source>
        <translation>无法读取 %1。</translation>
    </message>
    <message>
        <location filename="../../library/newpairsplice.cpp" line="78"/>
        <source>%1 was changed but cannot be opened again: %2</source>
        <translation>%1 已修改，但无法再次打开：%2</translation>
    </message>
</context>
</TS>
