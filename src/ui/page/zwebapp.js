// The page's logic. The program calls OnZWebApp(strSub, strFunction, strParam) with three
// strings; the page answers by writing zparam1 on a hidden command input and clicking it.
// Written for the browser control of Windows XP and 7 (Internet Explorer 6 to 8): ECMAScript 3,
// no library, attachEvent where addEventListener is missing. Everything that comes from the
// program (counters, a version, a file name) is put on the page as text, never as markup.
// The page's texts come from the catalogue of the language that the page address's fragment
// names (texts_zh.js, texts_en.js); Chinese when it names none.

/* global ZTexts_zh, ZTexts_en */

var ZWebApp = {
  // Web addresses of the notices' frames and the footer's links. All empty: the page then
  // leaves its frames blank and shows no such link, so nothing is fetched from any server.
  Addresses: {
    PageLoad: "",
    RunInstall: "",
    SysInstall: "",
    DelphiVirus: "",
    Forum: "",
    Home: "",
    Help: ""
  },

  // The manual that comes with the program, beside this page among its files.
  ManualAddress: "manual.htm",

  texts: null,
  manualLoaded: false,

  RunningIds: ["ScanFileTotal", "ScanVirusCount", "ScanDelCount", "ScanFixCount"],
  ResultIds: ["ResFileTotal", "ResVirusCount", "ResVirusHigh", "ResDelCount", "ResFixCount",
    "ResImmuneCount"],
  OptionIds: ["ScanAll", "OptionsSuper", "LnkSet", "ReadSet"],

  scanning: false,
  ready: false,

  Element: function (id) {
    return document.getElementById(id);
  },

  Listen: function (element, type, handler) {
    if (element.addEventListener) {
      element.addEventListener(type, handler, false);
    } else if (element.attachEvent) {
      element.attachEvent("on" + type, handler);
    } else {
      element["on" + type] = handler;
    }
  },

  Cancel: function (event) {
    var e = event || window.event;
    if (!e) {
      return;
    }
    if (e.preventDefault) {
      e.preventDefault();
    }
    e.returnValue = false;
  },

  // The catalogue of the page's language, chosen once.
  Texts: function () {
    if (!this.texts) {
      this.texts = window.location.hash === "#en" ? ZTexts_en : ZTexts_zh;
    }
    return this.texts;
  },

  Text: function (key) {
    var texts = this.Texts();
    return texts.hasOwnProperty(key) ? texts[key] : key;
  },

  // A catalogue text, its line breaks as <br>.
  SetLines: function (element, text) {
    var lines = String(text).split("\n");
    var i;
    while (element.firstChild) {
      element.removeChild(element.firstChild);
    }
    for (i = 0; i < lines.length; i++) {
      if (i > 0) {
        element.appendChild(document.createElement("br"));
      }
      element.appendChild(document.createTextNode(lines[i]));
    }
  },

  // Every element that names a text in its ztext attribute shows that text. (Older engines
  // list comments among the elements: only element nodes are asked.)
  ApplyTexts: function () {
    var elements = document.getElementsByTagName("*");
    var key;
    var i;
    for (i = 0; i < elements.length; i++) {
      key = elements[i].nodeType === 1 ? elements[i].getAttribute("ztext") : null;
      if (key) {
        this.SetLines(elements[i], this.Text(key));
      }
    }
    document.title = this.Text("page.title");
  },

  SetText: function (element, text) {
    while (element.firstChild) {
      element.removeChild(element.firstChild);
    }
    element.appendChild(document.createTextNode(String(text)));
  },

  Show: function (id, shown, display) {
    this.Element(id).style.display = shown ? (display || "block") : "none";
  },

  // Sends a command to the program: the host sees the click on the hidden input.
  Command: function (id, param) {
    var input = this.Element(id);
    input.setAttribute("zparam1", param);
    if (input.click) {
      input.click();
    } else if (input.fireEvent) {
      input.fireEvent("onclick");
    }
  },

  // Which block the status area shows: "notice" before the first scan, "running", "done".
  ShowChange: function (view) {
    this.Show("TextNotice", view === "notice");
    this.Show("ScanRunning", view === "running");
    this.Show("ScanDone", view === "done");
  },

  SetScanning: function (scanning) {
    var i;
    this.scanning = scanning;
    this.SetText(this.Element("BtnScan"), this.Text(scanning ? "page.stop" : "page.start"));
    for (i = 0; i < this.OptionIds.length; i++) {
      this.Element(this.OptionIds[i]).disabled = scanning;
    }
    this.SetFace(this.Element("BtnOpen"), scanning ? "off" : "rest");
  },

  // Button faces by class, one class per face (older engines match only single classes).
  SetFace: function (button, face) {
    var rest = button.id === "BtnScan" ? "face-main" : "face-normal";
    if (button.id === "BtnOpen" && this.scanning) {
      face = "off";
    }
    if (face === "off") {
      button.className = "btn " + rest + " face-off";
    } else if (face === "hover" || face === "down") {
      button.className = "btn face-" + face;
    } else {
      button.className = "btn " + rest;
    }
  },

  BindButton: function (button, onPress) {
    var self = this;
    this.Listen(button, "mouseover", function () { self.SetFace(button, "hover"); });
    this.Listen(button, "mouseout", function () { self.SetFace(button, "rest"); });
    this.Listen(button, "mousedown", function () { self.SetFace(button, "down"); });
    this.Listen(button, "mouseup", function () { self.SetFace(button, "hover"); });
    this.Listen(button, "click", onPress);
  },

  ScanMode: function () {
    var mode = 0;
    if (this.Element("ScanAll").checked) {
      mode += 1;
    }
    if (this.Element("ReadSet").checked) {
      mode += 2;
    }
    return mode;
  },

  OnScanButton: function () {
    if (this.scanning) {
      this.Command("Btn_Stop_Scan", "");
    } else {
      this.Command("Btn_Start_Scan", String(this.ScanMode()));
    }
  },

  OnOpenButton: function () {
    if (!this.scanning) {
      this.Command("Btn_Open_UDisk", "");
    }
  },

  BindBox: function (id, command) {
    var self = this;
    var box = this.Element(id);
    this.Listen(box, "click", function () {
      self.Command(command, box.checked ? "1" : "0");
    });
  },

  // A link opens its address in a new window; without an address it does nothing, and a
  // footer link (`hideBare`) is not shown at all.
  BindLink: function (id, address, hideBare) {
    var link = this.Element(id);
    var self = this;
    if (address) {
      link.href = address;
      link.target = "_blank";
    } else {
      this.Listen(link, "click", function (event) { self.Cancel(event); });
      if (hideBare) {
        link.parentNode.style.display = "none";
      }
    }
  },

  // Shows the manual over the page, or hides it; loaded the first time it is shown.
  ShowManual: function (shown) {
    if (shown && !this.manualLoaded) {
      this.manualLoaded = true;
      this.Element("ManualFrame").src = this.ManualAddress;
    }
    this.Show("Manual", shown);
  },

  // The help link opens its address when one is configured, else the program's own manual.
  BindHelp: function () {
    var self = this;
    if (this.Addresses.Help) {
      this.BindLink("LinkHelp", this.Addresses.Help, true);
      return;
    }
    this.Listen(this.Element("LinkHelp"), "click", function (event) {
      self.Cancel(event);
      self.ShowManual(true);
    });
    this.Listen(this.Element("ManualBack"), "click", function () { self.ShowManual(false); });
  },

  PointFrame: function (id, address) {
    if (address) {
      this.Element(id).src = address;
    }
  },

  Init: function () {
    var self = this;
    if (this.ready) {
      return;
    }
    this.ready = true;
    this.ApplyTexts();
    this.SetUpdateState("0");
    this.BindButton(this.Element("BtnScan"), function () { self.OnScanButton(); });
    this.BindButton(this.Element("BtnOpen"), function () { self.OnOpenButton(); });
    this.BindBox("LnkSet", "Btn_Lnk_Set");
    this.BindBox("ReadSet", "Btn_USB_Status");
    this.Listen(this.Element("OptionsSuper"), "click", function () {
      self.Show("Advanced", self.Element("OptionsSuper").checked);
    });
    this.BindLink("UpData", this.Addresses.Forum);
    this.BindLink("LinkHome", this.Addresses.Home, true);
    this.BindHelp();
    this.BindLink("LinkForum", this.Addresses.Forum, true);
    this.Show("Advanced", this.Element("OptionsSuper").checked);
    this.Show("LiOtherBtn", false);
    this.ShowChange("notice");
    this.SetScanning(false);
    this.PointFrame("UrlLoad", this.Addresses.PageLoad);
  },

  // "files|threats|deleted|repaired" while a request runs.
  OnScanInfo: function (text) {
    var fields = text.split("|");
    var i;
    if (fields.length < 4) {
      return;
    }
    for (i = 0; i < this.RunningIds.length; i++) {
      this.SetText(this.Element(this.RunningIds[i]), fields[i]);
    }
    this.ShowChange("running");
    this.SetScanning(true);
  },

  // "files|threats|heuristic|deleted|repaired|immunised" when a request ends.
  OnScanResult: function (text) {
    var fields = text.split("|");
    var i;
    if (fields.length < 6) {
      return;
    }
    for (i = 0; i < this.ResultIds.length; i++) {
      this.SetText(this.Element(this.ResultIds[i]), fields[i]);
    }
    for (i = 0; i < this.RunningIds.length; i++) {
      this.SetText(this.Element(this.RunningIds[i]), "0");
    }
    this.ShowChange("done");
    this.SetScanning(false);
  },

  SetBox: function (id, value) {
    if (value === "1" || value === "0") {
      this.Element(id).checked = value === "1";
    }
  },

  SetUpdateState: function (value) {
    var link = this.Element("UpData");
    var key;
    if (!/^[0-5]$/.test(value)) {
      return;
    }
    key = "page.update_" + value;
    this.SetText(link, this.Text(key));
    link.title = this.Text(key + "_tip");
  },

  SetLogButton: function (value) {
    if (value === "1" || value === "0") {
      this.Show("LiOtherBtn", value === "1", "inline");
    }
  },

  Notify: function (sub, value) {
    switch (sub) {
    case "Scan_Info":
      this.OnScanInfo(value);
      break;
    case "Scan_Result":
      this.OnScanResult(value);
      break;
    case "IsOnlyRead":
      this.SetBox("ReadSet", value);
      break;
    case "Lnk_Set":
      this.SetBox("LnkSet", value);
      break;
    case "Run_Install":
      this.PointFrame("UrlCfg", this.Addresses.RunInstall);
      break;
    case "Sys_Install":
      this.PointFrame("UrlCfg", this.Addresses.SysInstall);
      break;
    case "Delphi_Virus":
      this.PointFrame("UrlCfg", this.Addresses.DelphiVirus);
      break;
    case "Udisk_Version":
      this.SetText(this.Element("Version"), value);
      break;
    case "Udisk_UpData":
      this.SetUpdateState(value);
      break;
    case "LiOther_Btn":
      this.SetLogButton(value);
      break;
    default:
      break;
    }
  }
};

// The function the page's body names in its zcore attribute; the program calls it.
/* exported OnZWebApp */
function OnZWebApp(strSub, strFunction, strParam) {
  ZWebApp.Init();
  ZWebApp.Notify(String(strSub), String(strFunction), String(strParam));
}

ZWebApp.Listen(window, "load", function () { ZWebApp.Init(); });
